#include "fentracosmology.h"
int main(int argc, char** argv) { MPI_Init(&argc, &argv); { cosmology c; Attribute a(10, 0.5); Attribute h = c.hubble(a); } MPI_Finalize(); }
