// The translation unit of the object libraries that compile the shared precompiled headers
// (tw_lib_pch and tw_test_pch in cmake/TwModule.cmake).
