#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Safe to run twice:
# nothing is fetched when every package is already present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  mpich libmpich-dev
  openmpi-bin libopenmpi-dev
  libboost-dev fftw-dev libgtest-dev libgsl-dev
  pybind11-dev python3-dev python3-numpy python3-mpi4py python3-pytest
  python3-astropy python3-scipy python3-matplotlib python3-h5py
  python3-setuptools python3-pybind11 python3-pip python3-venv python3-dask python3-emcee
  libhdf5-mpich-dev libhdf5-openmpi-dev libcfitsio-dev
  iproute2
  python3-sphinx python3-myst-parser python3-numpydoc python3-breathe doxygen
  python3-sphinx-rtd-theme libjs-mathjax
  chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" </dev/null
