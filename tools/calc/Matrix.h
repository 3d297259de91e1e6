#pragma once
// Dense matrices of doubles for the least-squares adjustments: a table of row pointers over
// one block of rows x columns values. The caller owns what it allocates and frees it with
// the matching free function; allocated storage is not cleared.
//
// Failures are reported, never fatal: an allocation gives null, a product or inverse a
// non-zero code, after materror has written its message to the error stream.
//
// State: none; every routine reads only its arguments (materror writes the error stream).

using DMatrix = double**;
using DVector = double*;

DMatrix dalloc2d(int rows, int columns);
void dfree2d(DMatrix m);
void dclear2d(DMatrix m, int rows, int columns);
DVector dalloc1d(int length);
void dclear1d(DVector v, int length);
void dfree1d(DVector v);

// type 1: C = At x B; type 2: C = A x Bt; otherwise C = A x B. 0 when done, 10 when the
// sizes do not fit (C untouched).
int dmult2d(const DMatrix a, int rowsA, int colsA, const DMatrix b, int rowsB, int colsB, DMatrix c, int type);
// result = A x v; 0 when done, 10 when the sizes do not fit.
int dmult2d1d(const DMatrix a, int rows, int columns, const DVector v, int length, DVector result);
// Inverts a symmetric positive-definite n x n matrix in place (Cholesky). 0 done; 10 n is 0;
// 20 a negative diagonal element; 21 a diagonal element near 0; 22 a negative square root
// during the decomposition; 23 a pivot near 0 (the matrix is singular).
int dinvert2d(DMatrix a, int n);
// Writes the message and code to the error stream and returns the code.
int materror(const char* message, int code);
