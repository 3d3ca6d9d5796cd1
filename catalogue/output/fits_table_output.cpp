#include "catalogue/output/fits_table_output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "catalogue/output/unit_notation.h"

namespace {

constexpr std::size_t card_bytes = 80;
constexpr std::size_t block_bytes = 2880;  // headers and data come in blocks of this size
constexpr std::size_t value_column = 10;   // "KEYWORD = " takes the first ten
// The header is written last, when the file is closed; the data start where it will end.
// That place is fixed before the first row is written (by start_reserving, or the first
// write), from the cards described so far and this many for what is described after the
// rows (counts of the run).
constexpr std::size_t late_cards = 8;

std::string card(const std::string& text) {
  std::string c = text.substr(0, card_bytes);
  c.resize(card_bytes, ' ');
  return c;
}

std::string keyword_card(const std::string& keyword, const std::string& value) {
  std::string k = keyword;
  k.resize(8, ' ');
  std::string v = value;
  // Fixed format: numbers and logicals end in column 30, strings start in column 11.
  if (v.size() < 20 && v[0] != '\'') v.insert(0, 20 - v.size(), ' ');
  return card(k + "= " + v);
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  q += "'";
  return q;
}

// FITS headers hold printable ASCII only: any other byte (say, of a UTF-8 path) is written
// as \xHH, and a backslash as \\, so that the original bytes can be read back.
std::string ascii_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte > 0x7e) {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The first cards of a keyword: a standard keyword of up to eight characters, else the
// HIERARCH convention.
std::string card_start(const std::string& name) {
  const std::string keyword = upper(name);
  if (keyword.size() <= 8) {
    std::string k = keyword;
    k.resize(8, ' ');
    return k + "= ";
  }
  return "HIERARCH " + keyword + " = ";
}

std::vector<std::string> number_cards(const std::string& name, const std::string& value) {
  return {card(card_start(name) + value)};
}

// A string value, over several cards by the CONTINUE convention when it does not fit one.
std::vector<std::string> string_cards(const std::string& name, const std::string& value) {
  const std::string start = card_start(name);
  std::vector<std::string> cards;
  std::string rest = value;
  std::string prefix = start;
  while (true) {
    const std::size_t room = card_bytes - prefix.size() - 3;  // quotes and '&'
    std::string piece = rest.substr(0, room);
    // A quote doubles inside the value: keep pieces from splitting one.
    while (!piece.empty() && std::count(piece.begin(), piece.end(), '\'') * 1 + piece.size() > room)
      piece.pop_back();
    rest.erase(0, piece.size());
    if (rest.empty()) {
      cards.push_back(card(prefix + quoted(piece)));
      return cards;
    }
    cards.push_back(card(prefix + quoted(piece + "&")));
    prefix = "CONTINUE  ";
  }
}

std::string tform_letter(const column_type& type) {
  switch (type.what) {
    case column_type::kind::real: return type.size == 4 ? "E" : "D";
    case column_type::kind::text: return std::to_string(type.size) + "A";
    case column_type::kind::signed_integer:
    case column_type::kind::unsigned_integer:
      return type.size == 1 ? "B" : type.size == 2 ? "I" : type.size == 4 ? "J" : "K";
  }
  return "D";
}

// A vector column repeats its element: 3D for three float64 per row.
std::string tform_of(const column_type& type) {
  const std::string letter = tform_letter(type);
  return type.elements == 1 ? letter : std::to_string(type.elements) + letter;
}

std::string tzero_of(const column_type& type) {
  const char* by_size[] = {"-128", "32768", "2147483648", "9223372036854775808"};
  const int index = type.size == 1 ? 0 : type.size == 2 ? 1 : type.size == 4 ? 2 : 3;
  return by_size[index];
}

std::size_t round_up(std::size_t bytes) {
  return (bytes + block_bytes - 1) / block_bytes * block_bytes;
}

std::string primary_header() {
  std::string h = keyword_card("SIMPLE", "T") + keyword_card("BITPIX", "8") +
                  keyword_card("NAXIS", "0") + keyword_card("EXTEND", "T") + card("END");
  h.resize(block_bytes, ' ');
  return h;
}

outcome mpi_failure(const std::string& what, const std::string& path, int code) {
  char text[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  MPI_Error_string(code, text, &length);
  return outcome::failure("cannot " + what + " " + path + ": " + std::string(text, length));
}

std::vector<column_type> types_of(const std::vector<output_column>& columns) {
  std::vector<column_type> types;
  for (const output_column& c : columns) types.push_back(c.type);
  return types;
}

}  // namespace

fits_table_output::fits_table_output(const std::string& path, MPI_Comm comm, std::int64_t rows,
                                     const std::vector<output_column>& columns)
    : path_(path), comm_(comm), rows_(rows), columns_(columns), encoding_(types_of(columns)),
      row_bytes_(encoding_.row_bytes()) {}

outcome fits_table_output::create(const std::string& path, MPI_Comm comm, std::int64_t rows,
                                  const std::vector<output_column>& columns,
                                  std::unique_ptr<table_output>& output) {
  std::unique_ptr<fits_table_output> created(new fits_table_output(path, comm, rows, columns));
  const int opened = MPI_File_open(comm, path.c_str(), MPI_MODE_WRONLY, MPI_INFO_NULL,
                                   &created->file_);
  fits_table_output* raw = created.get();
  output = std::move(created);
  if (opened != MPI_SUCCESS) {
    raw->file_ = MPI_FILE_NULL;
    return mpi_failure("open", path, opened);
  }
  return outcome::success();
}

fits_table_output::~fits_table_output() {
  if (file_ != MPI_FILE_NULL) MPI_File_close(&file_);
}

void fits_table_output::fix_data_start() {
  if (data_start_ == 0)
    data_start_ = round_up(header_without_end().size() + (late_cards + 1) * card_bytes);
}

std::size_t fits_table_output::file_bytes() const {
  return data_start_ + round_up(static_cast<std::size_t>(rows_) * row_bytes_);
}

void fits_table_output::start_reserving() {
  fix_data_start();
  reservation_.start(path_, {{0, static_cast<std::int64_t>(file_bytes())}}, comm_);
}

outcome fits_table_output::write_block(std::int64_t first, std::int64_t count,
                                       const std::vector<const void*>& columns) {
  const std::size_t rows = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
  if (encoded_.size() < rows * row_bytes_) encoded_.resize(rows * row_bytes_);
  for (std::size_t c = 0; c < columns_.size(); ++c)
    encoding_.encode(c, columns[c], 0, rows, encoded_.data());
  return write_encoded(first, count, encoded_.data());
}

outcome fits_table_output::write_encoded(std::int64_t first, std::int64_t count,
                                         const unsigned char* rows) {
  fix_data_start();
  const MPI_Offset offset =
      static_cast<MPI_Offset>(data_start_) +
      static_cast<MPI_Offset>(first) * static_cast<MPI_Offset>(row_bytes_);
  MPI_Datatype row = MPI_DATATYPE_NULL;
  MPI_Type_contiguous(static_cast<int>(std::max<std::size_t>(row_bytes_, 1)), MPI_BYTE, &row);
  MPI_Type_commit(&row);
  MPI_Status status;
  // Blocks stay below INT_MAX rows; the row type keeps the count in rows, not bytes. An
  // independent write, as the HDF5 output's: each rank's rows are one contiguous range,
  // which a collective write would only synchronise; a rank whose write fails returns at
  // once, and the caller agrees on the outcomes.
  const int written = MPI_File_write_at(file_, offset, rows,
                                            row_bytes_ > 0 ? static_cast<int>(count) : 0, row,
                                            &status);
  MPI_Type_free(&row);
  if (written != MPI_SUCCESS) return mpi_failure("write to", path_, written);
  return outcome::success();
}

outcome fits_table_output::describe(const std::string& name, double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.17G", value);
  std::string number = text;
  if (number.find_first_of(".EN") == std::string::npos) number += ".0";  // a real, not an integer
  for (const std::string& c : number_cards(name, number)) described_.push_back(c);
  return outcome::success();
}

outcome fits_table_output::describe(const std::string& name, std::int64_t value) {
  for (const std::string& c : number_cards(name, std::to_string(value))) described_.push_back(c);
  return outcome::success();
}

outcome fits_table_output::describe(const std::string& name, const std::string& value) {
  for (const std::string& c : string_cards(name, ascii_text(value))) described_.push_back(c);
  return outcome::success();
}

outcome fits_table_output::describe(const std::string& name, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const outcome described = describe(name + std::to_string(i + 1), values[i]);
    if (!described.ok()) return described;
  }
  return outcome::success();
}

std::string fits_table_output::header_without_end() const {
  std::string h = primary_header();
  h += card("XTENSION= 'BINTABLE'           / binary table extension");
  h += keyword_card("BITPIX", "8") + keyword_card("NAXIS", "2") +
       keyword_card("NAXIS1", std::to_string(row_bytes_)) +
       keyword_card("NAXIS2", std::to_string(rows_)) + keyword_card("PCOUNT", "0") +
       keyword_card("GCOUNT", "1") + keyword_card("TFIELDS", std::to_string(columns_.size()));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const std::string n = std::to_string(c + 1);
    const output_column& column = columns_[c];
    h += card(keyword_card("TTYPE" + n, quoted(ascii_text(column.name))));
    h += keyword_card("TFORM" + n, quoted(tform_of(column.type)));
    const std::string unit = !column.fits_units.empty() ? column.fits_units
                             : column.units != "1"      ? fits_unit(column.units)
                                                        : std::string();
    if (!unit.empty()) h += keyword_card("TUNIT" + n, quoted(unit));
    if (fits_flips_top_bit(column.type)) h += keyword_card("TZERO" + n, tzero_of(column.type));
  }
  for (const std::string& c : described_) h += c;
  return h;
}

std::string fits_table_output::header() const {
  std::string h = header_without_end();
  // END must fall in the last block before the data: blank cards make up for fewer late
  // cards than reserved, if that crossed a block.
  const std::size_t last_block = data_start_ - block_bytes;
  if (h.size() < last_block) h.resize(last_block, ' ');
  h += card("END");
  h.resize(round_up(h.size()), ' ');
  return h;
}

outcome fits_table_output::close() {
  if (file_ == MPI_FILE_NULL) return outcome::failure("cannot finish writing " + path_);
  int rank = 0;
  MPI_Comm_rank(comm_, &rank);
  int status_code = MPI_SUCCESS;
  outcome result = outcome::success();
  fix_data_start();  // when nothing was reserved or written
  if (rank == 0) {
    const std::string h = header();
    const std::size_t reserved = data_start_;
    if (h.size() > reserved) {
      result = outcome::failure("the header of " + path_ + " outgrew its space");
    } else {
      MPI_Status status;
      status_code = MPI_File_write_at(file_, 0, h.data(), static_cast<int>(h.size()), MPI_CHAR,
                                      &status);
      // The data ends on a whole block: zeros after the last row.
      const std::size_t data = static_cast<std::size_t>(rows_) * row_bytes_;
      const std::vector<char> padding(file_bytes() - reserved - data, '\0');
      if (status_code == MPI_SUCCESS && !padding.empty())
        status_code = MPI_File_write_at(file_, static_cast<MPI_Offset>(reserved + data),
                                        padding.data(), static_cast<int>(padding.size()),
                                        MPI_CHAR, &status);
      if (status_code != MPI_SUCCESS) result = mpi_failure("write to", path_, status_code);
    }
  }
  result = broadcast(result, 0, comm_);
  const int closed = MPI_File_close(&file_);
  file_ = MPI_FILE_NULL;
  if (result.ok() && closed != MPI_SUCCESS) return mpi_failure("finish writing", path_, closed);
  return result;
}
