#include "catalogue/output/copied_column.h"

#include <fitsio.h>
#include <strings.h>

#include <cstring>

#include "catalogue/input/hdf5_examination.h"
#include "catalogue/input/hdf5_handle.h"
#include "catalogue/input/input_format.h"
#include "catalogue/output/unit_notation.h"

namespace {

// ---- HDF5 input: a dataset read in its native memory type.

bool copyable_hdf5_type(hid_t type, column_type& out) {
  const H5T_class_t kind = H5Tget_class(type);
  const std::size_t size = H5Tget_size(type);
  if (kind == H5T_INTEGER && (size == 1 || size == 2 || size == 4 || size == 8)) {
    out = {H5Tget_sign(type) == H5T_SGN_NONE ? column_type::kind::unsigned_integer
                                              : column_type::kind::signed_integer,
           size};
    return true;
  }
  if (kind == H5T_FLOAT && (size == 4 || size == 8)) {
    out = {column_type::kind::real, size};
    return true;
  }
  if (kind == H5T_STRING && H5Tis_variable_str(type) == 0 && size > 0) {
    out = {column_type::kind::text, size};
    return true;
  }
  return false;
}

// A dataset's `units` attribute, a string of either kind; "" when it has none.
std::string units_attribute(hid_t dataset) {
  if (H5Aexists(dataset, "units") <= 0) return "";
  hdf5_handle attribute(H5Aopen(dataset, "units", H5P_DEFAULT), H5Aclose);
  hdf5_handle type(H5Aget_type(attribute.get()), H5Tclose);
  hdf5_handle space(H5Aget_space(attribute.get()), H5Sclose);
  if (H5Tget_class(type.get()) != H5T_STRING || H5Sget_simple_extent_npoints(space.get()) != 1)
    return "";
  if (H5Tis_variable_str(type.get()) > 0) {
    hdf5_handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(memory.get(), H5T_VARIABLE);
    H5Tset_cset(memory.get(), H5Tget_cset(type.get()));
    char* text = nullptr;
    if (H5Aread(attribute.get(), memory.get(), &text) < 0 || text == nullptr) return "";
    const std::string units = text;
    H5free_memory(text);
    return units;
  }
  const std::size_t size = H5Tget_size(type.get());
  std::string units(size, '\0');
  hdf5_handle memory(H5Tcopy(type.get()), H5Tclose);
  if (H5Aread(attribute.get(), memory.get(), &units[0]) < 0) return "";
  units.resize(std::strlen(units.c_str()));  // NUL padded or terminated
  while (!units.empty() && units.back() == ' ') units.pop_back();  // space padded
  return units;
}

hdf5_handle parallel_hdf5_file(const std::string& path, MPI_Comm comm) {
  hdf5_handle access = parallel_file_access(comm);
  return hdf5_handle(H5Fopen(path.c_str(), H5F_ACC_RDONLY, access.get()), H5Fclose);
}

class hdf5_copied_column : public copied_column {
 public:
  const std::string& name() const override { return name_; }
  column_type type() const override { return type_; }
  std::int64_t rows() const override { return rows_; }

  std::string units() const override { return units_; }

  outcome read(std::int64_t first, std::int64_t count, void* out) override {
    hdf5_handle file_space = file_rows(dataset_.get(), first, count);
    hdf5_handle memory_space = memory_rows(count * static_cast<long long>(type_.elements));
    unsigned char unused[8] = {};
    if (H5Dread(dataset_.get(), memory_type_.get(), memory_space.get(), file_space.get(),
                transfer_.get(), count > 0 ? out : unused) < 0)
      return outcome::failure("cannot read column " + name_);
    return outcome::success();
  }

  // Opens `name` in a file of its own (parallel access over comm, or through the default
  // driver on this rank alone, where the stored rows are checked too); sets why when it
  // cannot be copied, and damaged when its stored rows are not what the file holds.
  static std::unique_ptr<copied_column> open(const std::string& path, MPI_Comm comm,
                                             bool serial, const std::string& name,
                                             std::string& why, bool& damaged) {
    hdf5_handle file = serial ? serial_hdf5_file(path) : parallel_hdf5_file(path, comm);
    if (!file.valid()) {
      why = "cannot open " + path + " as HDF5";
      return nullptr;
    }
    std::unique_ptr<hdf5_copied_column> c = open_in(file.get(), name, why);
    if (c && serial) {
      const outcome stored = check_stored_rows(file.get(), c->dataset_.get(), name, c->rows_);
      if (!stored.ok()) {
        why = stored.message;
        damaged = true;
        return nullptr;
      }
    }
    if (c) c->file_ = std::move(file);
    return c;
  }

  static std::unique_ptr<hdf5_copied_column> open_in(hid_t file, const std::string& name,
                                                     std::string& why) {
    std::unique_ptr<hdf5_copied_column> c(new hdf5_copied_column());
    c->name_ = name;
    if (!path_exists(file, name)) {
      why = "no dataset " + name + " (columns are named by their path inside the file, as "
            "/group/dataset)";
      return nullptr;
    }
    c->dataset_ = hdf5_handle(H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!c->dataset_.valid()) {
      why = name + " is not a dataset";
      return nullptr;
    }
    hdf5_handle type(H5Dget_type(c->dataset_.get()), H5Tclose);
    hdf5_handle space(H5Dget_space(c->dataset_.get()), H5Sclose);
    const int dimensions = H5Sget_simple_extent_ndims(space.get());
    hsize_t length[2] = {0, 0};
    if (dimensions == 1 || dimensions == 2) H5Sget_simple_extent_dims(space.get(), length, nullptr);
    const bool vector = dimensions == 2 && length[1] > 0;
    if (!copyable_hdf5_type(type.get(), c->type_) || !(dimensions == 1 || vector) ||
        (vector && c->type_.what == column_type::kind::text)) {
      why = name + " is not a column of numbers (N or (N, k)) or of fixed strings (N)";
      return nullptr;
    }
    if (vector) c->type_ = c->type_.vector_of(length[1]);
    c->rows_ = static_cast<std::int64_t>(length[0]);
    c->units_ = units_attribute(c->dataset_.get());
    c->memory_type_ =
        c->type_.what == column_type::kind::text
            ? hdf5_handle(H5Tcopy(type.get()), H5Tclose)
            : hdf5_handle(H5Tget_native_type(type.get(), H5T_DIR_ASCEND), H5Tclose);
    c->transfer_ = independent_transfer();
    return c;
  }

  hdf5_copied_column() = default;

 private:
  hdf5_handle file_;  // first, so that it closes after the dataset
  std::string name_;
  column_type type_;
  std::int64_t rows_ = 0;
  std::string units_;
  hdf5_handle dataset_;
  hdf5_handle memory_type_;
  hdf5_handle transfer_;
};

// Names of the one-dimensional, copyable datasets at the root, in the order of names.
std::vector<std::string> hdf5_root_columns(hid_t file) {
  std::vector<std::string> names;
  H5Literate(file, H5_INDEX_NAME, H5_ITER_INC, nullptr,
              [](hid_t group, const char* name, const H5L_info_t*, void* data) -> herr_t {
                std::string why;
                if (hdf5_copied_column::open_in(group, name, why))
                  static_cast<std::vector<std::string>*>(data)->push_back(name);
                return 0;
              },
              &names);
  return names;
}

// ---- FITS input: a column of the catalogue's binary table, read by each rank alone.

struct fits_kind {
  int typecode;
  column_type type;
};

bool copyable_fits_type(int typecode, long long repeat, long long width, column_type& out) {
  if (typecode == TSTRING && width > 0) {
    out = {column_type::kind::text, static_cast<std::size_t>(repeat)};
    return true;
  }
  if (repeat < 1) return false;
  const fits_kind kinds[] = {{TBYTE, {column_type::kind::unsigned_integer, 1}},
                             {TSBYTE, {column_type::kind::signed_integer, 1}},
                             {TSHORT, {column_type::kind::signed_integer, 2}},
                             {TUSHORT, {column_type::kind::unsigned_integer, 2}},
                             {TLONG, {column_type::kind::signed_integer, 4}},
                             {TULONG, {column_type::kind::unsigned_integer, 4}},
                             {TLONGLONG, {column_type::kind::signed_integer, 8}},
                             {TULONGLONG, {column_type::kind::unsigned_integer, 8}},
                             {TFLOAT, {column_type::kind::real, 4}},
                             {TDOUBLE, {column_type::kind::real, 8}}};
  for (const fits_kind& k : kinds)
    if (k.typecode == typecode) {
      out = k.type.vector_of(static_cast<std::size_t>(repeat));  // kD: k per row
      return true;
    }
  return false;
}

// The cfitsio type code that reads a column of this type into native memory.
int memory_typecode(const column_type& type) {
  switch (type.what) {
    case column_type::kind::real: return type.size == 4 ? TFLOAT : TDOUBLE;
    case column_type::kind::unsigned_integer:
      return type.size == 1   ? TBYTE
             : type.size == 2 ? TUSHORT
             : type.size == 4 ? TUINT
                              : TULONGLONG;
    case column_type::kind::signed_integer:
      return type.size == 1 ? TSBYTE : type.size == 2 ? TSHORT : type.size == 4 ? TINT : TLONGLONG;
    case column_type::kind::text: return TSTRING;
  }
  return TDOUBLE;
}

class fits_copied_column : public copied_column {
 public:
  ~fits_copied_column() override {
    int status = 0;
    if (file_ != nullptr) fits_close_file(file_, &status);
  }

  const std::string& name() const override { return name_; }
  column_type type() const override { return type_; }
  std::int64_t rows() const override { return rows_; }
  std::string units() const override { return unit_from_fits(tunit_); }
  std::string fits_units() const override { return tunit_; }

  outcome read(std::int64_t first, std::int64_t count, void* out) override {
    if (count <= 0) return outcome::success();
    int status = 0;
    int any_null = 0;
    if (type_.what == column_type::kind::text) {
      const std::size_t width = type_.size;
      std::vector<char> text(static_cast<std::size_t>(count) * (width + 1), '\0');
      std::vector<char*> rows(static_cast<std::size_t>(count));
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = text.data() + i * (width + 1);
      char empty[] = "";
      fits_read_col(file_, TSTRING, column_, first + 1, 1, count, empty, rows.data(),
                    &any_null, &status);
      char* bytes = static_cast<char*>(out);
      for (std::size_t i = 0; i < rows.size(); ++i)
        std::strncpy(bytes + i * width, rows[i], width);  // NUL padded
    } else {
      // A vector column's elements follow on across rows.
      fits_read_col(file_, memory_typecode(type_), column_, first + 1, 1,
                    count * static_cast<long long>(type_.elements), nullptr, out, &any_null,
                    &status);
    }
    if (status != 0) {
      fits_clear_errmsg();
      return outcome::failure("cannot read column " + name_);
    }
    return outcome::success();
  }

  static std::unique_ptr<copied_column> open(const std::string& path, int extension,
                                             int number, std::string& why) {
    std::unique_ptr<fits_copied_column> c(new fits_copied_column());
    int status = 0;
    if (fits_open_diskfile(&c->file_, path.c_str(), READONLY, &status) != 0) {
      c->file_ = nullptr;
      why = "cannot open " + path + " as FITS";
      return nullptr;
    }
    int hdu_type = 0;
    fits_movabs_hdu(c->file_, extension + 1, &hdu_type, &status);
    char keyword[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {};
    fits_make_keyn("TTYPE", number, keyword, &status);
    fits_read_key(c->file_, TSTRING, keyword, value, nullptr, &status);
    c->name_ = value;
    fits_make_keyn("TUNIT", number, keyword, &status);
    char unit[FLEN_VALUE] = {};
    int no_unit = 0;
    if (fits_read_key(c->file_, TSTRING, keyword, unit, nullptr, &no_unit) != 0) fits_clear_errmsg();
    c->tunit_ = unit;
    int typecode = 0;
    long long repeat = 0, width = 0, rows = 0;
    // The type the values have once TZERO is applied: unsigned integers keep their type.
    fits_get_eqcoltypell(c->file_, number, &typecode, &repeat, &width, &status);
    fits_get_num_rowsll(c->file_, &rows, &status);
    if (status != 0 || !copyable_fits_type(typecode, repeat, width, c->type_)) {
      fits_clear_errmsg();
      why = c->name_ + " is not a column of numbers (one or k per row) or a fixed string";
      return nullptr;
    }
    c->column_ = number;
    c->rows_ = rows;
    return c;
  }

  // The numbers of the columns of the table, 1 .. n, with their names.
  static std::vector<std::string> names(const std::string& path, int extension) {
    std::vector<std::string> found;
    fitsfile* file = nullptr;
    int status = 0, hdu_type = 0, columns = 0;
    if (fits_open_diskfile(&file, path.c_str(), READONLY, &status) != 0) return found;
    fits_movabs_hdu(file, extension + 1, &hdu_type, &status);
    fits_get_num_cols(file, &columns, &status);
    for (int n = 1; status == 0 && n <= columns; ++n) {
      char keyword[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {};
      fits_make_keyn("TTYPE", n, keyword, &status);
      int missing = 0;
      if (fits_read_key(file, TSTRING, keyword, value, nullptr, &missing) != 0) {
        fits_clear_errmsg();
        value[0] = '\0';
      }
      found.push_back(value);
    }
    fits_close_file(file, &status);
    fits_clear_errmsg();
    return found;
  }

 private:
  std::string name_;
  column_type type_;
  std::int64_t rows_ = 0;
  std::string tunit_;
  fitsfile* file_ = nullptr;
  int column_ = 0;
};

bool same_name(const std::string& a, const std::string& b, bool any_case) {
  return any_case ? strcasecmp(a.c_str(), b.c_str()) == 0 : a == b;
}

bool clashes(const std::string& name, const std::vector<std::string>& computed) {
  for (const std::string& c : computed)
    if (strcasecmp(name.c_str(), c.c_str()) == 0) return true;  // FITS names have no case
  return false;
}

// Names told twice (FITS names have no case, so in a FITS input or output any case counts
// as the same name) are a usage error: the output would hold one column twice.
outcome check_distinct_names(const std::vector<std::string>& names, bool any_case) {
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (same_name(names[i], names[j], any_case))
        return outcome::usage("--copy-columns: '" + names[j] + "' and '" + names[i] +
                              "' name one column of a FITS table");
  return outcome::success();
}

// Opens the columns on this rank (HDF5 files collectively over comm, unless serial: through
// the default driver on this rank alone); the outcome says what went wrong.
outcome open_locally(const catalogue_options& options, input_format format, MPI_Comm comm,
                     bool serial, const std::vector<std::string>& computed,
                     const carried_naming& output_name, std::int64_t rows, bool every_column,
                     std::vector<std::unique_ptr<copied_column>>& columns) {
  std::vector<std::string> available;
  if (format == input_format::hdf5) {
    if (every_column) {
      hdf5_handle file = serial ? serial_hdf5_file(options.input)
                                : parallel_hdf5_file(options.input, comm);
      if (!file.valid()) return outcome::failure("cannot open " + options.input + " as HDF5");
      available = hdf5_root_columns(file.get());
    }
  } else {
    available = fits_copied_column::names(options.input, options.hdu);
  }
  const std::vector<std::string> wanted = every_column ? available : options.copy_columns;
  std::vector<std::string> taken;  // FITS output: the names carried so far
  for (const std::string& name : wanted) {
    if (clashes(output_name(name), computed)) {
      if (every_column) continue;
      return outcome::failure("column " + name + " would take the name of a computed column");
    }
    if (every_column) {
      if (clashes(name, taken)) continue;  // a FITS table's names have no case
      taken.push_back(name);
    }
    std::string why;
    bool damaged = false;  // a failure even for a column not asked for by name
    std::unique_ptr<copied_column> c;
    if (format == input_format::hdf5) {
      c = hdf5_copied_column::open(options.input, comm, serial, name, why, damaged);
    } else {
      int number = 0;
      for (std::size_t n = 0; n < available.size(); ++n)
        if (same_name(available[n], name, true)) number = static_cast<int>(n) + 1;
      if (number == 0) why = "no column " + name;
      else c = fits_copied_column::open(options.input, options.hdu, number, why);
    }
    if (!c) {
      if (every_column && !damaged) continue;
      return outcome::failure("cannot copy " + name + " from " + options.input + ": " + why);
    }
    if (c->rows() != rows) {
      if (every_column) continue;
      return outcome::failure("column " + name + " has " + std::to_string(c->rows()) +
                              " rows, the catalogue " + std::to_string(rows));
    }
    columns.push_back(std::move(c));
  }
  return outcome::success();
}

}  // namespace

outcome open_copied_columns(const catalogue_options& options,
                            const std::vector<std::string>& computed_names,
                            const carried_naming& output_name, std::int64_t rows,
                            bool copy_all_by_default, MPI_Comm comm,
                            std::vector<std::unique_ptr<copied_column>>& columns) {
  columns.clear();
  const bool every_column = !options.copy_columns_given && copy_all_by_default;
  if (!every_column && options.copy_columns.empty()) return outcome::success();
  input_format format = input_format::hdf5;
  const outcome detected = detect_input_format(options.input, comm, format);
  if (!detected.ok()) return detected;
  const outcome named = check_distinct_names(options.copy_columns,
                                             format == input_format::fits || copy_all_by_default);
  if (!named.ok()) return named;
  // A damaged HDF5 file is found on rank 0 alone first: see hdf5_examination.h.
  if (format == input_format::hdf5) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    outcome verdict = outcome::success();
    if (rank == 0)
      verdict = open_locally(options, format, comm, true, computed_names, output_name, rows,
                             every_column, columns);
    columns.clear();
    verdict = broadcast(verdict, 0, comm);
    if (!verdict.ok()) return verdict;
  }
  // HDF5 opens are collective, so every rank runs the whole list even after a failure
  // would be found; the first failure is agreed on afterwards.
  const outcome opened =
      open_locally(options, format, comm, false, computed_names, output_name, rows, every_column,
                   columns);
  const outcome agreed = agree(opened, comm);
  if (!agreed.ok()) columns.clear();
  return agreed;
}
