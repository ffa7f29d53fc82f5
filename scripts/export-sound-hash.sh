#!/usr/bin/env bash
# Prints, for each build given, a hash of the sound its export hands to the AAC encoder, for
# the sample project and a table of variants of it: speed changes, cuts with speeds and a
# quieter clip, built-in and imported music, a muted microphone, the microphone alone. Two
# builds whose sound should not differ (a branch against main) must print the same hashes.
#
#   scripts/export-sound-hash.sh BUILD_DIR [BUILD_DIR...]
#
# Each BUILD_DIR holds bin/quillmere (the first one's bin/qm-sample makes the projects). Needs
# gcc, the FFmpeg development headers, ffmpeg and python3. Runs in a private temporary folder
# and home, removed at the end.
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,11p' "$0"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
# Without XDG_CACHE_HOME, Mesa would keep its shader cache in the account's real home.
export MESA_SHADER_CACHE_DIR="$work/mesa_shader_cache"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
gcc -O2 -shared -fPIC -o "$work/hash.so" "$here/sound_hash_preload.c" -ldl
ffmpeg -v error -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=5" -ac 2 -c:a libmp3lame "$work/music44k.mp3"
sample="$1/bin/qm-sample"
"$sample" "$work/full.qmproj" >/dev/null
"$sample" "$work/short.qmproj" --duration 8 --size 640x400 >/dev/null
"$sample" "$work/mic.qmproj" --duration 8 --size 640x400 --no-system-audio >/dev/null

# variant BASE KIND: a copy of BASE.qmproj with KIND applied to its project.
variant() {
    local project="$work/$1-$2.qmproj"
    rm -rf "$project"
    cp -r "$work/$1.qmproj" "$project"
    python3 - "$project/project.json" "$2" "$work/music44k.mp3" <<'PY'
import json, sys
path, kind, music = sys.argv[1:4]
p = json.load(open(path))
clip = p['clips'][0]
def part(n, start, end, speed, volume):
    c = dict(clip, sourceStart=start, sourceEnd=end, speed=speed, volume=volume)
    c['id'] = clip['id'][:-4] + '%04d' % n
    return c
if kind == 'speed150': clip['speed'] = 1.5
elif kind == 'speed50': clip['speed'] = 0.5
elif kind == 'cuts':
    end = clip['sourceEnd']
    p['clips'] = [part(1, 0, 2, 1, 1), part(2, 2.7, 4.1, 2, 1), part(3, 4.5, 6, 0.75, 0.5), part(4, 6.3, end, 1.25, 1)]
elif kind == 'music': p['audio'].update(musicBuiltinID='focus', musicVolume=0.6)
elif kind == 'imported-music': p['audio'].update(musicPath=music, musicDuckUnderVoice=False)
elif kind == 'muted-mic': p['audio']['micVolume'] = 0.0
json.dump(p, open(path, 'w'))
PY
    echo "$project"
}

for row in full:plain short:speed150 short:speed50 short:cuts short:music short:imported-music short:muted-mic \
           mic:plain mic:speed150; do
    project=$(variant "${row%%:*}" "${row#*:}")
    line=$(printf '%-22s' "$row")
    for build in "$@"; do
        result=$(LD_PRELOAD="$work/hash.so" "$build/bin/quillmere" --export "$project" "$work/out.mp4" 2>&1 |
                     awk '/^SOUND_HASH/ {print $2, $4} /^EXPORT_ERROR/ {print "failed"}')
        line="$line  ${result:-failed}"
    done
    echo "$line"
done
