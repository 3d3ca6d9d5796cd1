#include "host/fentra_comm.h"

MPI_Comm FENTRA_COMM = MPI_COMM_WORLD;
