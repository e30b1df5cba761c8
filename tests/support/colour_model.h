/*
 * Turns a pixel grey or gives it a new hue with integer arithmetic. Pixel is the entry: modes 0 to
 * 2 compute one grey, while modes 3 and 4 go through Hsv and back through Rgb with the hue
 * replaced. Add, Sub and Mul wrap at 32 bits, so extreme settings cause no signed overflow there.
 */
#pragma once
// A second, separately written model of the colour formulas for tests: every
// operation on uint32_t (where wrapping is defined), signed division done by
// hand with truncation toward zero. Shares no code with colour/.
#include <cstdint>

namespace model {

// Avoids casting a value too large for int32_t: 0xFFFFFFFE inverts to 1, and -1 - 1 gives -2.
inline int32_t S(uint32_t x) { return x >= 0x80000000u ? -int32_t(~x) - 1 : int32_t(x); }
inline uint32_t U(int32_t x) { return uint32_t(x); }
inline int32_t Div(int32_t a, int32_t b)  // b != 0, never INT_MIN / -1 here
{
    const int64_t q = int64_t(a) / int64_t(b);  // C++ truncates toward zero
    return int32_t(q);
}
inline int32_t Mul(int32_t a, int32_t b) { return S(U(a) * U(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return S(U(a) - U(b)); }
inline int32_t Add(int32_t a, int32_t b) { return S(U(a) + U(b)); }

inline void Hsv(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s, int32_t* v)
{
    int32_t max = r > g ? r : g, min = r < g ? r : g;
    if (b > max) max = b;
    if (b < min) min = b;
    *v = max;
    *s = max == 0 ? 0 : Div(Mul(Sub(max, min), 255), max);
    *h = 0;
    // With byte channels a difference of 1 already gives s of at least 1, so s is 0 only for
    // greys. Returning here keeps the divisor d from being 0.
    if (*s == 0)
        return;
    const int32_t d = Sub(max, min);
    const int32_t rc = Div(Mul(Sub(max, r), 255), d);
    const int32_t gc = Div(Mul(Sub(max, g), 255), d);
    const int32_t bc = Div(Mul(Sub(max, b), 255), d);
    // 255 units stand for 60 degrees, so 510 is 120 and 1020 is 240. Pure green has rc and bc 255,
    // giving 510 and a hue of 120.
    const int32_t x = b == max ? Add(Sub(gc, rc), 1020) : g == max ? Add(Sub(rc, bc), 510) : Sub(bc, gc);
    *h = Div(Mul(x, 60), 255);
    if (*h < 0)
        *h = Add(*h, 360);
}

inline void Rgb(int32_t h, int32_t s, int32_t v, int32_t* r, int32_t* g, int32_t* b)
{
    // Subtracts once only: 400 becomes 40 and 720 ends at 0, but 1000 becomes 640, sector 10, and
    // comes out black.
    if (h > 359)
        h = Sub(h, 360);
    if (h == 360)
        h = 0;
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    // The sector and the position in it: hue 90 gives i = 1 and f = 382 - 255 = 127.
    const int32_t i = Div(h, 60);
    const int32_t f = Sub(Div(Mul(h, 255), 60), Mul(i, 255));
    const int32_t p = Div(Mul(Sub(255, s), v), 255);
    const int32_t q = Div(Mul(Sub(255, Div(Mul(s, f), 255)), v), 255);
    const int32_t t = Div(Mul(Sub(255, Div(Mul(s, Sub(255, f)), 255)), v), 255);
    const int32_t table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // Hues from -59 to -1 truncate to sector 0 and pass; -60 gives -1 and black.
    if (i < 0 || i > 5) {
        *r = *g = *b = 0;
        return;
    }
    *r = table[i][0];
    *g = table[i][1];
    *b = table[i][2];
}

// One pixel (bytes blue, green, red) under settings mode, hue, saturation.
inline void Pixel(int32_t mode, int32_t hue, int32_t saturation, unsigned char* px)
{
    const int32_t b = px[0], g = px[1], r = px[2];
    int32_t grey;
    if (mode == 0) {
        // The weights add up to 9, so white stays 255.
        grey = (3 * r + 5 * g + b) / 9;
    } else if (mode == 1) {
        grey = (r + g + b) / 3;
    } else if (mode == 2) {
        grey = r > g ? (r > b ? r : b) : (g > b ? g : b);
    } else if (mode == 3 || mode == 4) {
        int32_t h, s, v, nr, ng, nb;
        Hsv(r, g, b, &h, &s, &v);
        Rgb(hue, mode == 4 ? saturation : s, v, &nr, &ng, &nb);
        px[0] = uint8_t(U(nb));
        px[1] = uint8_t(U(ng));
        px[2] = uint8_t(U(nr));
        return;
    } else {
        return;
    }
    px[0] = px[1] = px[2] = uint8_t(grey);
}

}  // namespace model
