// Compiles the test framework's headers once; every test executable reuses
// what this made (cmake/Zorvelt.cmake, zorvelt_test).
