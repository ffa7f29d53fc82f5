// Loaded with LD_PRELOAD by scripts/export-sound-hash.sh: hashes (FNV-1a, 64 bits) every
// sample of every sound frame a program hands to an audio encoder, in order, and adds up the
// processor time the encoder's calls take. One line on standard error at exit:
//   SOUND_HASH <hex> samples <frames per channel> frames <encoder frames> encoder-cpu <s>
// With SOUND_HASH_DUMP=FILE the samples are also written there (32-bit float, interleaved).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <time.h>
#include <pthread.h>
#include <libavcodec/avcodec.h>

static uint64_t h = 1469598103934665603ULL;
static long long samples = 0, frames = 0;
static double encSeconds = 0;
static FILE* dump = NULL;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static double tcpu(void) { struct timespec t; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t); return t.tv_sec + t.tv_nsec * 1e-9; }

int avcodec_send_frame(AVCodecContext* c, const AVFrame* f) {
    static int (*real)(AVCodecContext*, const AVFrame*) = NULL;
    if (!real) real = dlsym(RTLD_NEXT, "avcodec_send_frame");
    if (c->codec_type != AVMEDIA_TYPE_AUDIO) return real(c, f);
    pthread_mutex_lock(&lock);
    if (f) {
        if (!dump && getenv("SOUND_HASH_DUMP")) dump = fopen(getenv("SOUND_HASH_DUMP"), "wb");
        int ch = f->ch_layout.nb_channels;
        for (int i = 0; i < f->nb_samples; ++i)
            for (int k = 0; k < ch; ++k) {
                const unsigned char* p = (const unsigned char*)(((const float*)f->extended_data[k]) + i);
                for (int b = 0; b < 4; ++b) { h ^= p[b]; h *= 1099511628211ULL; }
                if (dump) fwrite(p, 4, 1, dump);
            }
        samples += f->nb_samples; frames++;
    }
    double t0 = tcpu();
    int r = real(c, f);
    encSeconds += tcpu() - t0;
    pthread_mutex_unlock(&lock);
    return r;
}

int avcodec_receive_packet(AVCodecContext* c, AVPacket* p) {
    static int (*real)(AVCodecContext*, AVPacket*) = NULL;
    if (!real) real = dlsym(RTLD_NEXT, "avcodec_receive_packet");
    if (c->codec_type != AVMEDIA_TYPE_AUDIO) return real(c, p);
    double t0 = tcpu();
    int r = real(c, p);
    encSeconds += tcpu() - t0;
    return r;
}

__attribute__((destructor)) static void report(void) {
    if (dump) fclose(dump);
    fprintf(stderr, "SOUND_HASH %016llx samples %lld frames %lld encoder-cpu %.3f s\n", (unsigned long long)h, samples, frames, encSeconds);
}
