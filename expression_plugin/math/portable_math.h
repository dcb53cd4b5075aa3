/* The language's functions as one portable C library compiled into the plug-in for every target
   (musl's generic sources, see musl/README.md), so x86-64, i386 and win32 compute the same bits.
   The names carry a prefix of their own, so they never meet the C runtime's. */
#ifndef PORTABLE_MATH_H
#define PORTABLE_MATH_H

#ifdef __cplusplus
extern "C" {
#endif

double portable_sin(double x);
double portable_cos(double x);
double portable_tan(double x);
double portable_asin(double x);
double portable_acos(double x);
double portable_atan(double x);
double portable_sinh(double x);
double portable_cosh(double x);
double portable_tanh(double x);
double portable_exp(double x);
double portable_log(double x);
double portable_log10(double x);
double portable_sqrt(double x);
double portable_floor(double x);
double portable_ceil(double x);
double portable_fabs(double x);
double portable_hypot(double x, double y);
double portable_pow(double x, double y);
double portable_fmod(double x, double y);

#ifdef __cplusplus
}
#endif

#endif
