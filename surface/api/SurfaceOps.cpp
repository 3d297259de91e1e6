// The operation table and the elevation rule of surface math.
#include "surface/api/SurfaceMath.h"

#include "surface/engine/SurfaceEngine.h"

#include <cmath>

// Holds the keyword table of the surface math operations and evaluates the pointwise ones. A row
// ties a keyword to its operation code, and math_eval turns that code and one or two elevations
// into a new elevation. The rows numbered 3, "-" and ATan, are the two whose cases read the
// present flag. The last row has a null label, so code that prints labels must test for it.
const SurfaceOpRow kSurfaceOpRows[] = {
    {"+", kOpAdd, 2, "+"},
    {"-", kOpSubtract, 3, "-"},
    {"*", kOpMultiply, 2, "*"},
    {"/", kOpDivide, 2, "/"},
    {"%", kOpModulo, 2, "%"},
    {"MIn", kOpMin, 2, "Min"},
    {"MAx", kOpMax, 2, "Max"},
    {"ABs", kOpAbs, 1, "Absolute value"},
    {"SQrt", kOpSqrt, 1, "Square root"},
    {"EXP", kOpExp, 1, "Exponential"},
    {"LN", kOpLn, 1, "Logarithm"},
    {"LOG", kOpLog10, 1, "Log 10"},
    {"POW10", kOpPow10, 1, "Power of 10"},
    {"SIn", kOpSin, 1, "Sine"},
    {"COS", kOpCos, 1, "Cosine"},
    {"ATan", kOpAtan, 3, "Arctangent"},
    {"Floor", kOpFloor, 1, "Floor"},
    {"RECip", kOpRecip, 1, "Reciprocal"},
    {"ASLope", kOpAbsSlope, 1, "Absolute slope"},
    {"DSLope", kOpDegreeSlope, 1, "Degree slope"},
    {"XSLope", kOpSlopeX, 1, "Slope in X"},
    {"YSLope", kOpSlopeY, 1, "Slope in Y"},
    {"SEt", kOpSet, 2, "Set"},
    {"MErge", kOpMerge, 2, "Merge"},
    {"SPlice", kOpSplice, 2, "Splice"},
    {"Zrot", kOpRotate, 4, "Z rotation"},
    {"XTrans", kOpTranslateX, 4, "Translate X"},
    {"YTrans", kOpTranslateY, 4, "Translate Y"},
    {"XSCale", kOpScaleX, 4, "Scale X"},
    {"YSCale", kOpScaleY, 4, "Scale Y"},
    {"Offset", kOpOffset, 1, nullptr},
};
const int kSurfaceOpRowCount = int(sizeof kSurfaceOpRows / sizeof kSurfaceOpRows[0]);

// Writes the result into p->z. Codes without a case here, such as the slope, merge and rotation
// rows, return -1 and leave z alone.
int math_eval(int code, int present, RPOINT* p, double z1, double z2) {
  constexpr double kDegrees = 57.29577951308232;
  const double none = double(g_engine.grid_no_data);
  double& z = p->z;
  switch (code) {
    case kOpAdd: z = z1 + z2; break;
    case kOpSubtract: z = present ? z1 - z2 : -z1; break;
    case kOpMultiply: z = z1 * z2; break;
    // A zero divisor leaves p->z as it was and still returns 0, here and in the modulo case.
    case kOpDivide:
      if (z2 != 0) z = z1 / z2;
      break;
    case kOpModulo:
      if (z2 != 0) z = z1 - z2 * std::trunc(z1 / z2);
      // Truncating the quotient gives the remainder the sign of z1: -7 and 3 give -7 - 3 * -2 =
      // -1.
      break;
    case kOpSqrt: z = z1 >= 0 ? std::sqrt(z1) : none; break;
    case kOpExp: z = std::fabs(z1) <= 100 ? std::exp(z1) : none; break;
    case kOpLn: z = z1 > 0 ? std::log(z1) : none; break;
    case kOpSin: z = std::sin(z1); break;
    case kOpCos: z = std::cos(z1); break;
    // With both operands the quadrant counts: 1 and 1 give 45 degrees, 1 and -1 give 135. Two
    // zeros fall back to atan(0) = 0.
    case kOpAtan: z = (present && !(z1 == 0 && z2 == 0) ? std::atan2(z1, z2) : std::atan(z1)) * kDegrees; break;
    case kOpFloor: z = std::trunc(z1); break;
    case kOpLog10: z = z1 > 0 ? std::log10(z1) : none; break;
    case kOpPow10: z = std::fabs(z1) <= 30 ? std::pow(10.0, z1) : none; break;
    case kOpMin: z = z1 < z2 ? z1 : z2; break;
    case kOpMax: z = z1 > z2 ? z1 : z2; break;
    case kOpAbs: z = std::fabs(z1); break;
    case kOpSet: z = z2; break;
    case kOpRecip: z = z1 != 0 ? 1 / z1 : none; break;
    default: return -1;
  }
  return 0;
}
