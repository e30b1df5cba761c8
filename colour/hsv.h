#pragma once
// Integer RGB <-> HSV conversions. Hue in degrees (0..359), saturation and value
// 0..255; 32-bit arithmetic, every division truncating toward zero. Results are
// not clamped: out-of-range hues and saturations give what the formulas give.

void RgbToHsv(int red, int green, int blue, int* hueOut, int* saturationOut, int* valueOut);
void HsvToRgb(int hue, int saturation, int value, int* redOut, int* greenOut, int* blueOut);
