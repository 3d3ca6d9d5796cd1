// A host program outside the tree: the comoving distance to z = 1 and the expansion rate
// today, through the installed headers and libraries.
#include <fentracosmology.h>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  bool ok = true;
  {
    cosmology model;
    Attribute z(3, 1.0);
    Attribute* distance = model.redshift_to_distance(z, 0, 1);
    double d = 0.0;
    distance->get<double>(0, 0, &d);
    ok = std::fabs(d - 2357.0) < 1.0 && model.hubble(1.0) == 100.0;
    delete distance;
  }
  int all_ok = ok;
  MPI_Allreduce(MPI_IN_PLACE, &all_ok, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (rank == 0) std::printf(all_ok ? "consumer ok\n" : "consumer FAILED\n");
  MPI_Finalize();
  return all_ok ? 0 : 1;
}
