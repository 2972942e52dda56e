/*
 * Keeps Windows Installer product registrations and canned package query results for the simulated
 * machine. Product codes are validated and upper-cased so that lookups ignore case. Each change to
 * products calls Save, which rewrites the whole table as tab-separated lines that the constructor
 * reads back. Package queries live only in memory. All state is behind one mutex, and Save relies
 * on its caller holding it.
 */
#include "platform/sim/sim_installer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// Map key for a product code: upper-casing makes codes that differ only in letter case one
// product.
std::string Key(const std::string& code) { return text::UpperCase(code); }

// One field of a line: tabs, line breaks and backslashes escaped.
std::string Escape(const std::string& s) {
  std::string out;
  // Escaping every tab keeps the raw-tab split in Fields exact, and escaping the backslash keeps
  // Unescape unambiguous.
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text is kept literally. An escaped character other than t, n or r
    // stands for itself, so a doubled backslash gives one.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// A line with no tab gives a single field, so the header line written by Save fits neither shape
// the constructor accepts.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

bool IsProductCode(const std::string& text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // Dashes must sit at positions 9, 14, 19 and 24, which leaves groups of 8, 4, 4, 4 and 12 hex
  // digits between the braces.
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

SimInstaller::SimInstaller(std::string hostFile) : file_(std::move(hostFile)) {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Strips the carriage return that CRLF line endings leave.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = Fields(line);
    // Lines of any other shape are skipped. A property line only counts after its product line,
    // the order Save writes them in. atoi turns a state that is not a number into 0.
    if (f.size() == 3 && f[0] == "product" && IsProductCode(f[1])) {
      products_[Key(f[1])].state = std::atoi(f[2].c_str());
    } else if (f.size() == 4 && f[0] == "property" && IsProductCode(f[1])) {
      auto it = products_.find(Key(f[1]));
      if (it != products_.end()) it->second.properties[f[2]] = f[3];
    }
  }
}

int SimInstaller::ProductState(const std::string& productCode) {
  // Validation reads only the argument, so it needs no lock. A malformed code gives kInvalidArg; a
  // well-formed unknown code gives kUnknown.
  if (!IsProductCode(productCode)) return installstate::kInvalidArg;
  std::lock_guard lock(mutex_);
  auto it = products_.find(Key(productCode));
  return it == products_.end() ? installstate::kUnknown : it->second.state;
}

bool SimInstaller::ProductInfo(const std::string& productCode, const std::string& property, std::string& value) {
  // Cleared first so that every false return leaves value empty.
  value.clear();
  if (!IsProductCode(productCode)) return false;
  std::lock_guard lock(mutex_);
  auto product = products_.find(Key(productCode));
  if (product == products_.end()) return false;
  auto it = product->second.properties.find(property);
  if (it == product->second.properties.end()) return false;
  value = it->second;
  return true;
}

bool SimInstaller::AddProduct(const std::string& productCode, SimProduct product) {
  if (!IsProductCode(productCode)) return false;
  std::lock_guard lock(mutex_);
  // Replaces any earlier registration whole, properties included.
  products_[Key(productCode)] = std::move(product);
  Save();
  return true;
}

bool SimInstaller::SetProperty(const std::string& productCode, const std::string& property,
                               const std::string& value) {
  std::lock_guard lock(mutex_);
  // No validity check is needed: a malformed code finds no product and returns false.
  auto it = products_.find(Key(productCode));
  if (it == products_.end()) return false;
  it->second.properties[property] = value;
  Save();
  return true;
}

bool SimInstaller::RemoveProduct(const std::string& productCode) {
  std::lock_guard lock(mutex_);
  if (products_.erase(Key(productCode)) == 0) return false;
  Save();
  return true;
}

std::vector<std::string> SimInstaller::ProductCodes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> codes;
  // Map order yields the upper-cased codes sorted.
  for (const auto& [code, product] : products_) codes.push_back(code);
  return codes;
}

void SimInstaller::Save() const {
  // Reads products_, so each mutating method calls it with mutex_ held. An empty file name keeps
  // the table in memory only.
  if (file_.empty()) return;
  // Written beside and renamed over, so a crash leaves the old or the new table.
  std::string temp = file_ + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "# Simulated Windows Installer: registered products, their state and properties\n";
    for (const auto& [code, product] : products_) {
      // Codes are written unescaped because every key passed IsProductCode and so holds no tab or
      // backslash.
      out << "product\t" << code << '\t' << product.state << '\n';
      for (const auto& [name, value] : product.properties)
        out << "property\t" << code << '\t' << Escape(name) << '\t' << Escape(value) << '\n';
    }
    if (!out) return;
  }
  std::rename(temp.c_str(), file_.c_str());
}

ErrorCode SimInstaller::QueryPackage(const std::string& package, const std::string& query,
                                     std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  std::lock_guard lock(mutex_);
  // Package paths match without case; queries match only exactly.
  auto p = packages_.find(text::UpperCase(package));
  if (p == packages_.end()) return kErrorFileNotFound;
  auto q = p->second.find(query);
  if (q == p->second.end()) return kErrorBadQuerySyntax;
  rows = q->second;
  return kSuccess;
}

void SimInstaller::SetPackageQuery(const std::string& package, const std::string& query,
                                   std::vector<std::vector<std::string>> rows) {
  std::lock_guard lock(mutex_);
  packages_[text::UpperCase(package)][query] = std::move(rows);
}

}  // namespace qv::platform::sim
