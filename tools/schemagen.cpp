// Generates the schema library's table classes from the table description:
//   schemagen <tables.txt> <out.h> <out.cpp> [namespace]
//
// The description, one statement a line ('#' starts a comment):
//   schema <version>
//   table <Name> [: <BaseTable>]
//     attr <name> <type>
//     key <keyname> <field>... [nonunique]
//     insert <field>...
//   end
// Types: int8 uint8 short int int64 float double logical string;
//   ref <Table>; set <Table> [inverse <Table>.<attr>]; list <Table>;
//   array <n>... of <scalar> | array <n>... of ref <Table>;
//   vararray of <scalar> | vararray of ref <Table>;
//   struct <member>:<scalar>...
// The first key is the one the table's static lookup takes; insert names the
// attributes the static insert takes (the first key's fields when omitted).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Kind { Scalar, String, Ref, Set, List, Fixed, Var, Struct };

struct ScalarType {
  const char* name;     // in the description
  const char* cpp;      // getter and setter type
  const char* kdb;      // KdbType enumerator
  bool real;
};

const ScalarType kScalars[] = {
    {"int8", "int8_t", "Int8", false},     {"uint8", "uint8_t", "UInt8", false},
    {"short", "int16_t", "Int16", false},  {"int", "int32_t", "Int32", false},
    {"int64", "int64_t", "Int64", false},  {"float", "float", "Float", true},
    {"double", "double", "Double", true},  {"logical", "KdbLogical", "Logical", false},
};

const ScalarType* findScalar(const std::string& n) {
  for (const ScalarType& s : kScalars)
    if (n == s.name) return &s;
  return nullptr;
}

struct Member {
  std::string name;
  const ScalarType* type;
};

struct Attr {
  std::string name;
  Kind kind = Kind::Scalar;
  const ScalarType* scalar = nullptr;  // scalars, and elements of arrays of scalars
  std::string target;                  // refs, sets, lists, arrays of refs
  std::string inverse;                 // sets
  std::vector<int> dims;               // fixed arrays
  std::vector<Member> members;         // structs
  int line = 0;
};

struct Key {
  std::string name;
  std::vector<std::string> fields;
  bool unique = true;
  int line = 0;
};

struct Table {
  std::string name, base;
  std::vector<Attr> attrs;
  std::vector<Key> keys;
  std::vector<std::string> insert;
  bool insertGiven = false;
  int line = 0;
};

struct Schema {
  std::string version;
  std::vector<Table> tables;
};

std::string g_file;
bool g_failed = false;

void fail(int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", g_file.c_str(), line, why.c_str());
  g_failed = true;
}

bool isName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool keyword(const std::string& n) {
  static const std::set<std::string> kKeywords = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
      "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
      "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
      "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
      "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
      "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
      "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
      "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
  return kKeywords.count(n) != 0;
}

// Names of the row handle's own members, which an attribute cannot take.
bool reserved(const std::string& n) {
  static const std::set<std::string> kTaken = {
      "entity", "m_entity", "insert", "lookup", "init", "clear", "remove", "rowid", "isNull", "database",
      "checkValidHandle", "getPageReference", "getReferenceCount", "getInt", "setInt", "getReal", "setReal",
      "getText", "setText", "getRef", "setRef", "setNull"};
  return kTaken.count(n) != 0 || keyword(n) || n.rfind("a_", 0) == 0 || n.rfind("set_", 0) == 0;
}

// Parses the type words of an attribute line.
void parseType(const std::vector<std::string>& w, size_t at, Attr* a, int line) {
  auto word = [&](size_t i) -> std::string { return i < w.size() ? w[i] : std::string(); };
  std::string t = word(at);
  size_t end = at + 1;
  if (const ScalarType* s = findScalar(t)) {
    a->kind = Kind::Scalar;
    a->scalar = s;
  } else if (t == "string") {
    a->kind = Kind::String;
  } else if (t == "ref" || t == "list" || t == "set") {
    a->kind = t == "ref" ? Kind::Ref : t == "list" ? Kind::List : Kind::Set;
    a->target = word(at + 1);
    end = at + 2;
    if (!isName(a->target)) return fail(line, "'" + t + "' needs a table name");
    if (a->kind == Kind::Set && word(end) == "inverse") {
      a->inverse = word(end + 1);
      end += 2;
      if (a->inverse.find('.') == std::string::npos) return fail(line, "inverse needs <Table>.<attr>");
    }
  } else if (t == "array" || t == "vararray") {
    a->kind = t == "array" ? Kind::Fixed : Kind::Var;
    size_t i = at + 1;
    for (; i < w.size() && w[i] != "of"; ++i) {
      if (a->kind == Kind::Var) return fail(line, "vararray takes no extent");
      char* e = nullptr;
      long n = std::strtol(w[i].c_str(), &e, 10);
      if (*e || n <= 0 || n > 1000000) return fail(line, "bad array extent '" + w[i] + "'");
      a->dims.push_back(static_cast<int>(n));
    }
    if (a->kind == Kind::Fixed && a->dims.empty()) return fail(line, "array needs an extent");
    if (word(i) != "of") return fail(line, t + " needs 'of <element>'");
    std::string el = word(i + 1);
    end = i + 2;
    if (el == "ref") {
      a->target = word(i + 2);
      end = i + 3;
      if (!isName(a->target)) return fail(line, "'ref' needs a table name");
    } else if (!(a->scalar = findScalar(el))) {
      return fail(line, "bad array element '" + el + "'");
    }
  } else if (t == "struct") {
    a->kind = Kind::Struct;
    for (end = at + 1; end < w.size(); ++end) {
      size_t c = w[end].find(':');
      Member m;
      m.name = w[end].substr(0, c);
      m.type = c == std::string::npos ? nullptr : findScalar(w[end].substr(c + 1));
      if (!isName(m.name) || !m.type) return fail(line, "bad struct member '" + w[end] + "'");
      a->members.push_back(m);
    }
    if (a->members.empty()) return fail(line, "struct needs members");
  } else {
    return fail(line, "unknown type '" + t + "'");
  }
  if (end < w.size()) fail(line, "unexpected '" + w[end] + "'");
}

Schema parse(std::istream& in) {
  Schema s;
  Table* cur = nullptr;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (size_t h = text.find('#'); h != std::string::npos) text.erase(h);
    std::istringstream ws(text);
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(x);
    if (w.empty()) continue;
    const std::string& op = w[0];
    if (op == "schema") {
      if (w.size() != 2) fail(line, "schema <version>");
      else s.version = w[1];
    } else if (op == "table") {
      if (cur) fail(line, "table " + cur->name + " has no 'end'");
      s.tables.emplace_back();
      cur = &s.tables.back();
      cur->line = line;
      if (w.size() == 2 || (w.size() == 4 && w[2] == ":")) {
        cur->name = w[1];
        if (w.size() == 4) cur->base = w[3];
      } else {
        fail(line, "table <Name> [: <Base>]");
      }
      if (!isName(cur->name) || keyword(cur->name) || (!cur->base.empty() && !isName(cur->base)))
        fail(line, "bad table name");
    } else if (!cur) {
      fail(line, "'" + op + "' outside a table");
    } else if (op == "end") {
      cur = nullptr;
    } else if (op == "attr") {
      Attr a;
      a.line = line;
      a.name = w.size() > 1 ? w[1] : "";
      if (!isName(a.name) || w.size() < 3) {
        fail(line, "attr <name> <type>");
        continue;
      }
      if (reserved(a.name)) {
        fail(line, "attribute name " + a.name + " is a C++ keyword or taken by the row handle");
        continue;
      }
      parseType(w, 2, &a, line);
      cur->attrs.push_back(a);
    } else if (op == "key") {
      Key k;
      k.line = line;
      k.name = w.size() > 1 ? w[1] : "";
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "nonunique" && i + 1 == w.size()) k.unique = false;
        else k.fields.push_back(w[i]);
      }
      if (!isName(k.name) || k.fields.empty()) fail(line, "key <name> <field>... [nonunique]");
      cur->keys.push_back(k);
    } else if (op == "insert") {
      if (cur->insertGiven) fail(line, "a second insert");
      cur->insertGiven = true;
      cur->insert.assign(w.begin() + 1, w.end());
    } else {
      fail(line, "unknown statement '" + op + "'");
    }
  }
  if (cur) fail(line, "table " + cur->name + " has no 'end'");
  if (s.version.empty()) fail(line, "no schema version");
  return s;
}

// Tables by name, and every attribute a table has (its base's first).
struct Index {
  std::map<std::string, const Table*> tables;
  std::vector<const Attr*> allAttrs(const Table& t) const {
    std::vector<const Attr*> out;
    if (!t.base.empty())
      if (auto it = tables.find(t.base); it != tables.end()) out = allAttrs(*it->second);
    for (const Attr& a : t.attrs) out.push_back(&a);
    return out;
  }
  const Attr* findAttr(const Table& t, const std::string& n) const {
    for (const Attr* a : allAttrs(t))
      if (a->name == n) return a;
    return nullptr;
  }
};

bool keyable(const Attr& a) { return a.kind == Kind::Scalar || a.kind == Kind::String || a.kind == Kind::Ref; }

void check(const Schema& s, Index* ix) {
  std::set<std::string> classNames;
  for (const Table& t : s.tables) {
    if (!ix->tables.emplace(t.name, &t).second) fail(t.line, "table " + t.name + " appears twice");
    classNames.insert(t.name);
  }
  for (const Table& t : s.tables) {
    if (!t.base.empty()) {
      // Bases come first so that the generated classes can derive from them.
      bool seen = false;
      for (const Table& b : s.tables) {
        if (&b == &t) break;
        if (b.name == t.base) seen = true;
      }
      if (!seen) fail(t.line, "base " + t.base + " must be a table described before " + t.name);
    }
    std::set<std::string> names;
    for (const Attr* a : ix->allAttrs(t))
      if (!names.insert(a->name).second) fail(t.line, "attribute " + a->name + " appears twice in " + t.name);
    for (const Attr& a : t.attrs) {
      if (!a.target.empty() && !ix->tables.count(a.target)) fail(a.line, "no table " + a.target);
      if (!a.inverse.empty()) {
        std::string et = a.inverse.substr(0, a.inverse.find('.'));
        std::string ea = a.inverse.substr(a.inverse.find('.') + 1);
        auto it = ix->tables.find(et);
        const Attr* inv = it == ix->tables.end() ? nullptr : ix->findAttr(*it->second, ea);
        if (!inv || (inv->kind != Kind::Ref && inv->kind != Kind::Set && inv->kind != Kind::List))
          fail(a.line, "inverse " + a.inverse + " is not a reference, set or list");
        else if (et != a.target)
          fail(a.line, "inverse " + a.inverse + " must be an attribute of " + a.target);
      }
    }
    for (const Key& k : t.keys) {
      if (!classNames.insert(t.name + k.name).second) fail(k.line, "class name " + t.name + k.name + " is taken");
      for (const std::string& f : k.fields) {
        const Attr* a = ix->findAttr(t, f);
        if (!a) fail(k.line, "key field " + f + " is no attribute of " + t.name);
        else if (!keyable(*a)) fail(k.line, "key field " + f + " is not a scalar, text or reference");
      }
    }
    std::set<std::string> ins;
    for (const std::string& f : t.insert) {
      const Attr* a = ix->findAttr(t, f);
      if (!a) fail(t.line, "insert field " + f + " is no attribute of " + t.name);
      else if (!keyable(*a)) fail(t.line, "insert field " + f + " is not a scalar, text or reference");
      if (!ins.insert(f).second) fail(t.line, "insert field " + f + " appears twice");
    }
  }
}

std::vector<std::string> insertFields(const Table& t) {
  if (t.insertGiven) return t.insert;
  if (!t.keys.empty()) return t.keys[0].fields;
  return {};
}

// C++ type of an attribute's value in arguments (setters, insert, lookup).
std::string argType(const Attr& a) {
  switch (a.kind) {
    case Kind::Scalar: return a.scalar->cpp;
    case Kind::String: return "const char*";
    default: return "const ObjectHandle&";
  }
}

// C++ type a getter returns.
std::string getType(const Attr& a) {
  switch (a.kind) {
    case Kind::Scalar: return a.scalar->cpp;
    case Kind::String: return "KdbString";
    case Kind::Ref: return "KdbRef<" + a.target + ">";
    case Kind::Set: return "KdbSet<" + a.target + ">";
    case Kind::List: return "KdbRefList<" + a.target + ">";
    case Kind::Var: return a.target.empty() ? "KdbVarArray<" + std::string(a.scalar->cpp) + ">" : "KdbRefVarArray<" + a.target + ">";
    case Kind::Struct: return "KdbStruct";
    case Kind::Fixed: {
      std::string t = a.target.empty()
                          ? "KdbFixedArray<" + std::string(a.scalar->cpp) + ", " + std::to_string(a.dims.back()) + ">"
                          : "KdbRefFixedArray<" + a.target + ", " + std::to_string(a.dims.back()) + ">";
      for (size_t i = a.dims.size() - 1; i-- > 0;) t = "KdbFixedArray<" + t + ", " + std::to_string(a.dims[i]) + ">";
      return t;
    }
  }
  return "";
}

// The statement that adds one value to a KdbRowValues v.
std::string addValue(const Attr& a, const std::string& var) {
  switch (a.kind) {
    case Kind::Scalar:
      if (a.scalar->real) return "v.addReal(a_" + a.name + ", " + var + ");";
      return "v.addInt(a_" + a.name + ", static_cast<int64_t>(" + var + "));";
    case Kind::String: return "v.addText(a_" + a.name + ", " + var + ");";
    default: return "v.addRef(a_" + a.name + ", " + var + ");";
  }
}

void emitHeader(std::ostream& o, const Schema& s, const Index& ix, const std::string& ns, const std::string& src) {
  o << "// Generated by schemagen from " << src << "; do not edit.\n#pragma once\n#include <cstdint>\n\n"
    << "#include \"platform/schema/kdb_ref.h\"\n\n";
  if (!ns.empty()) o << "namespace " << ns << " {\n\n";
  for (const Table& t : s.tables) o << "class " << t.name << ";\n";
  o << "\n";
  for (const Table& t : s.tables) {
    o << "class " << t.name << " : public " << (t.base.empty() ? "BaseRef" : t.base) << " {\n public:\n";
    o << "  static inline const KdbEntity* entity = nullptr;\n";
    for (const Attr& a : t.attrs) o << "  static inline const KdbAttribute* a_" << a.name << " = nullptr;\n";
    o << "\n  " << t.name << "() { entity_ = entity; }\n\n";
    std::vector<std::string> ins = insertFields(t);
    o << "  static KdbResult insert(KdbRef<" << t.name << ">& ref";
    for (const std::string& f : ins) o << ", " << argType(*ix.findAttr(t, f)) << " " << f;
    o << ", Database* db);\n";
    if (!t.keys.empty()) {
      o << "  static KdbResult lookup(KdbRef<" << t.name << ">& ref";
      for (const std::string& f : t.keys[0].fields) o << ", " << argType(*ix.findAttr(t, f)) << " " << f;
      o << ", Database* db);\n";
    }
    o << "\n";
    for (const Attr& a : t.attrs) {
      o << "  " << getType(a) << " " << a.name << "() const;\n";
      if (a.kind == Kind::Scalar || a.kind == Kind::String || a.kind == Kind::Ref)
        o << "  KdbResult set_" << a.name << "(" << argType(a) << " v);\n";
      if (a.kind == Kind::Ref) {
        o << "  KdbResult set_" << a.name << "_null();\n";
        o << "  int32_t " << a.name << "_is_null() const;\n";
      }
    }
    o << "};\n\n";
    for (const Key& k : t.keys) {
      std::string cls = t.name + k.name;
      o << "// Key " << k.name << " of " << t.name << ", over a key buffer the caller holds.\n";
      o << "class " << cls << " {\n public:\n  static inline const KdbKey* key = nullptr;\n";
      for (const std::string& f : k.fields) o << "  static inline const KdbAttribute* a_" << f << " = nullptr;\n";
      o << "\n  explicit " << cls << "(KeyStructure& buffer) : k_(&buffer) {}\n";
      for (const std::string& f : k.fields) {
        const Attr& a = *ix.findAttr(t, f);
        o << "  KdbResult set_" << f << "(" << argType(a) << " v);\n";
        if (a.kind == Kind::Ref)  // the key holds no database: the reference is bound to db
          o << "  " << getType(a) << " " << f << "(Database* db = nullptr) const;  // null: Db::m_current\n";
        else
          o << "  " << getType(a) << " " << f << "() const;\n";
      }
      o << "\n private:\n  KeyStructure* k_;\n};\n\n";
    }
  }
  o << "namespace schema_tables {\n// The description of every table above.\nKdbSchemaDesc description();\n"
    << "// Points every descriptor above into schema (null clears them).\nvoid bind(const KdbSchema* schema);\n"
    << "}  // namespace schema_tables\n";
  if (!ns.empty()) o << "\n}  // namespace " << ns << "\n";
}

std::string cstr(const std::string& s) { return "\"" + s + "\""; }

void emitAttrDesc(std::ostream& o, const Attr& a) {
  o << "    {\n      KdbAttributeDesc a;\n      a.name = " << cstr(a.name) << ";\n";
  auto kdbType = [](const Attr& x) -> std::string {
    switch (x.kind) {
      case Kind::Scalar: return x.scalar->kdb;
      case Kind::String: return "String";
      case Kind::Ref: return "Ref";
      case Kind::Set: return "Set";
      case Kind::List: return "List";
      case Kind::Fixed: return "FixedArray";
      case Kind::Var: return "VarArray";
      case Kind::Struct: return "Struct";
    }
    return "";
  };
  o << "      a.type = KdbType::" << kdbType(a) << ";\n";
  if (a.kind == Kind::Fixed || a.kind == Kind::Var)
    o << "      a.element = KdbType::" << (a.target.empty() ? a.scalar->kdb : "Ref") << ";\n";
  if (!a.target.empty()) o << "      a.target = " << cstr(a.target) << ";\n";
  if (!a.inverse.empty()) o << "      a.inverseOf = " << cstr(a.inverse) << ";\n";
  for (int d : a.dims) o << "      a.dims.push_back(" << d << ");\n";
  for (const Member& m : a.members) {
    o << "      {\n        KdbAttributeDesc m;\n        m.name = " << cstr(m.name) << ";\n        m.type = KdbType::"
      << m.type->kdb << ";\n        a.members.push_back(m);\n      }\n";
  }
  o << "      e.attributes.push_back(a);\n    }\n";
}

void emitSource(std::ostream& o, const Schema& s, const Index& ix, const std::string& ns, const std::string& hdr,
                const std::string& src) {
  o << "// Generated by schemagen from " << src << "; do not edit.\n#include \"" << hdr << "\"\n\n";
  if (!ns.empty()) o << "namespace " << ns << " {\n\n";
  for (const Table& t : s.tables) {
    const std::string& T = t.name;
    std::vector<std::string> ins = insertFields(t);
    // Arguments are named f_<field> here, so that no field name meets ref_ or db_.
    o << "KdbResult " << T << "::insert(KdbRef<" << T << ">& ref_";
    for (const std::string& f : ins) o << ", " << argType(*ix.findAttr(t, f)) << " f_" << f;
    o << ", Database* db_) {\n  KdbRowValues v;\n";
    for (const std::string& f : ins) o << "  " << addValue(*ix.findAttr(t, f), "f_" + f) << "\n";
    if (t.keys.empty()) o << "  return v.insert(db_, nullptr, *entity, &ref_);\n}\n\n";
    else o << "  return v.insert(db_, " << T << t.keys[0].name << "::key, *entity, &ref_);\n}\n\n";
    if (!t.keys.empty()) {
      o << "KdbResult " << T << "::lookup(KdbRef<" << T << ">& ref_";
      for (const std::string& f : t.keys[0].fields) o << ", " << argType(*ix.findAttr(t, f)) << " f_" << f;
      o << ", Database* db_) {\n  KdbRowValues v;\n";
      for (const std::string& f : t.keys[0].fields) o << "  " << addValue(*ix.findAttr(t, f), "f_" + f) << "\n";
      o << "  return v.lookup(db_, *" << T << t.keys[0].name << "::key, &ref_);\n}\n\n";
    }
    for (const Attr& a : t.attrs) {
      std::string g = getType(a), A = "*a_" + a.name;
      o << g << " " << T << "::" << a.name << "() const {\n";
      switch (a.kind) {
        case Kind::Scalar:
          if (a.scalar->real) o << "  double v = 0;\n  getReal(" << A << ", &v);\n  return static_cast<" << g << ">(v);\n";
          else o << "  int64_t v = 0;\n  getInt(" << A << ", &v);\n  return static_cast<" << g << ">(v);\n";
          break;
        case Kind::String: o << "  KdbString v;\n  getText(" << A << ", &v);\n  return v;\n"; break;
        case Kind::Ref: o << "  " << g << " v;\n  getRef(" << A << ", &v);\n  return v;\n"; break;
        default: o << "  " << g << " v;\n  v.bind(*this, " << A << ");\n  return v;\n"; break;
      }
      o << "}\n\n";
      if (a.kind == Kind::Scalar || a.kind == Kind::String || a.kind == Kind::Ref) {
        o << "KdbResult " << T << "::set_" << a.name << "(" << argType(a) << " v) {\n";
        if (a.kind == Kind::String) o << "  return setText(" << A << ", v);\n";
        else if (a.kind == Kind::Ref) o << "  return setRef(" << A << ", v);\n";
        else if (a.scalar->real) o << "  return setReal(" << A << ", v);\n";
        else o << "  return setInt(" << A << ", static_cast<int64_t>(v));\n";
        o << "}\n\n";
      }
      if (a.kind == Kind::Ref) {
        o << "KdbResult " << T << "::set_" << a.name << "_null() {\n  return setNull(" << A << ");\n}\n\n";
        o << "int32_t " << T << "::" << a.name << "_is_null() const {\n  return isNull(" << A << ");\n}\n\n";
      }
    }
    for (const Key& k : t.keys) {
      std::string cls = T + k.name;
      for (size_t i = 0; i < k.fields.size(); ++i) {
        const Attr& a = *ix.findAttr(t, k.fields[i]);
        std::string f = k.fields[i], g = getType(a), n = std::to_string(i);
        o << "KdbResult " << cls << "::set_" << f << "(" << argType(a) << " v) {\n";
        if (a.kind == Kind::String) o << "  return k_->setText(" << n << ", v);\n";
        else if (a.kind == Kind::Ref) o << "  return k_->setRef(" << n << ", v);\n";
        else if (a.scalar->real) o << "  return k_->setReal(" << n << ", v);\n";
        else o << "  return k_->setInt(" << n << ", static_cast<int64_t>(v));\n";
        o << "}\n\n" << g << " " << cls << "::" << f << (a.kind == Kind::Ref ? "(Database* db) const {\n" : "() const {\n");
        if (a.kind == Kind::String) o << "  KdbString v;\n  k_->getText(" << n << ", &v);\n  return v;\n";
        else if (a.kind == Kind::Ref) o << "  " << g << " v;\n  kdbKeyRef(*k_, " << n << ", db, &v);\n  return v;\n";
        else if (a.scalar->real) o << "  double v = 0;\n  k_->getReal(" << n << ", &v);\n  return static_cast<" << g << ">(v);\n";
        else o << "  int64_t v = 0;\n  k_->getInt(" << n << ", &v);\n  return static_cast<" << g << ">(v);\n";
        o << "}\n\n";
      }
    }
  }

  o << "namespace schema_tables {\n\nKdbSchemaDesc description() {\n  KdbSchemaDesc s;\n  s.version = "
    << cstr(s.version) << ";\n";
  for (const Table& t : s.tables) {
    o << "  {\n    KdbEntityDesc e;\n    e.name = " << cstr(t.name) << ";\n";
    if (!t.base.empty()) o << "    e.base = " << cstr(t.base) << ";\n";
    for (const Attr& a : t.attrs) emitAttrDesc(o, a);
    for (const Key& k : t.keys) {
      o << "    {\n      KdbKeyDesc k;\n      k.name = " << cstr(k.name) << ";\n";
      for (const std::string& f : k.fields) o << "      k.fields.push_back(" << cstr(f) << ");\n";
      o << "      k.unique = " << (k.unique ? "true" : "false") << ";\n      e.keys.push_back(k);\n    }\n";
    }
    o << "    s.entities.push_back(e);\n  }\n";
  }
  o << "  return s;\n}\n\nvoid bind(const KdbSchema* schema) {\n";
  o << "  auto entity = [&](const char* n) { return schema ? schema->findEntity(n) : nullptr; };\n"
    << "  auto attr = [](const KdbEntity* e, const char* n) { return e ? e->findAttribute(n) : nullptr; };\n"
    << "  auto key = [](const KdbEntity* e, const char* n) { return e ? e->findKey(n) : nullptr; };\n";
  for (const Table& t : s.tables) {
    o << "  " << t.name << "::entity = entity(" << cstr(t.name) << ");\n";
    for (const Attr& a : t.attrs)
      o << "  " << t.name << "::a_" << a.name << " = attr(" << t.name << "::entity, " << cstr(a.name) << ");\n";
    for (const Key& k : t.keys) {
      std::string cls = t.name + k.name;
      o << "  " << cls << "::key = key(" << t.name << "::entity, " << cstr(k.name) << ");\n";
      for (size_t i = 0; i < k.fields.size(); ++i)
        o << "  " << cls << "::a_" << k.fields[i] << " = " << cls << "::key ? " << cls << "::key->fields()[" << i
          << "] : nullptr;\n";
    }
  }
  o << "}\n\n}  // namespace schema_tables\n";
  if (!ns.empty()) o << "\n}  // namespace " << ns << "\n";
}

// Writes only when the content changed, so that the sources including an
// unchanged output are not compiled again.
bool writeIfChanged(const std::string& path, const std::string& content) {
  std::ifstream old(path, std::ios::binary);
  if (old) {
    std::stringstream b;
    b << old.rdbuf();
    if (b.str() == content) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) {
    std::fprintf(stderr, "schemagen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: schemagen <tables.txt> <out.h> <out.cpp> [namespace]\n");
    return 2;
  }
  g_file = argv[1];
  std::ifstream in(g_file);
  if (!in) {
    std::fprintf(stderr, "schemagen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string ns = argc == 5 ? argv[4] : "";
  Schema s = parse(in);
  Index ix;
  if (!g_failed) check(s, &ix);
  if (g_failed) return 1;
  std::string hdr = argv[2];
  std::string hdrName = hdr.substr(hdr.rfind("/generated/") == std::string::npos ? 0 : hdr.rfind("/generated/") + 11);
  std::string src = g_file.substr(g_file.rfind('/') == std::string::npos ? 0 : g_file.rfind('/') + 1);
  std::ostringstream h, c;
  emitHeader(h, s, ix, ns, src);
  emitSource(c, s, ix, ns, hdrName, src);
  return writeIfChanged(argv[2], h.str()) && writeIfChanged(argv[3], c.str()) ? 0 : 1;
}
