// The bytes of 32-bit pixels as floats and back, for the CPU's kernels in each instruction
// set (included once per set, after <hwy/highway.h>).
#if defined(QM_RENDER_CPU_PIXEL_BYTES_INL_HPP) == defined(HWY_TARGET_TOGGLE)
#ifdef QM_RENDER_CPU_PIXEL_BYTES_INL_HPP
#undef QM_RENDER_CPU_PIXEL_BYTES_INL_HPP
#else
#define QM_RENDER_CPU_PIXEL_BYTES_INL_HPP
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qm::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Byte `shift / 8` of each 32-bit pixel in `p`, as a float.
template <class DU>
hn::Vec<hn::RebindToFloat<DU>> ByteAt(DU du, hn::Vec<DU> p, int shift) {
    const hn::RebindToFloat<DU> df;
    const hn::RebindToSigned<DU> di;
    return hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(p, shift), hn::Set(du, 0xFFu))));
}

// A premultiplied colour value over byte `shift / 8` of the pixels `beneath`, which keep the
// share `keep` of it: rounded to a byte (0 to 255) and put in that byte's place.
template <class DU>
hn::Vec<DU> OverByte(DU du, hn::Vec<hn::RebindToFloat<DU>> colour, hn::Vec<DU> beneath, int shift,
                     hn::Vec<hn::RebindToFloat<DU>> keep) {
    const hn::RebindToFloat<DU> df;
    const hn::RebindToSigned<DU> di;
    const auto mixed = hn::Add(colour, hn::Mul(ByteAt(du, beneath, shift), keep));
    const auto rounded = hn::Add(hn::Min(hn::Max(mixed, hn::Zero(df)), hn::Set(df, 255.0f)), hn::Set(df, 0.5f));
    return hn::ShiftLeftSame(hn::BitCast(du, hn::ConvertTo(di, rounded)), shift);
}

}  // namespace qm::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
