// Part transmit files: a text format written and read through the frustrum,
// holding the part's identity, its body as engine B-rep text, the persistent
// identifiers of its entities and its attributes.
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_state.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace f7k {
namespace {

// Turns a part into a list of text lines and back, moving the lines through the callbacks in the
// kernel's fru table. Writing runs from KsPartTransmit through writeParts to writeFile; reading
// runs from GETMOD or PK_PART_receive into receive, which calls readFile, parse and then makePart
// for blocks not yet loaded. Instanced parts come before the assemblies that use them, and
// references are block numbers because tags belong to one session. Attributes find their owners
// again by persistent identifier. The writers and parseBlock share keywords, field order and
// counts, so a change to one needs the same change in the other.
constexpr const char* kMagic = "F7KPART 1";
// Passed to ffopwr with its length when a file is opened for writing. Reading does not look at it;
// parse identifies the format by kMagic.
constexpr const char* kHeaderData = "SCH=F7K_1;";

// Two digits per byte keep text with spaces or newlines in one word, which is how parseBlock
// extracts it: "A b" becomes x412062.
std::string hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out = "x";  // never empty, so the word always parses
    // The loop variable is unsigned because a plain char may be signed, and a byte above 127 would
    // then give a negative index into digits.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses hex. A valid word has odd length, the marker plus two digits per byte, so "x" gives the
// empty string while "x4" is refused.
bool unhex(const std::string& h, std::string& out)
{
    if (h.empty() || h[0] != 'x' || h.size() % 2 == 0)
        return false;
    out.clear();
    for (size_t i = 1; i < h.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(h.c_str() + i, "%2x", &v) != 1)
            return false;
        out += static_cast<char>(v);
    }
    return true;
}

// The attribute definitions and attributes on a part's entities.
void writeAttribs(Session& s, const std::vector<PK_TAG_t>& ents, std::vector<std::string>& lines)
{
    // Distinct definitions in order of first use; a definition's position here is the number its
    // attributes carry. The attribute lines are held back in attribs because the definitions must
    // come first in the file, yet are known only after the last attribute has been visited.
    std::vector<PK_TAG_t> defs;
    std::vector<std::string> attribs;
    for (PK_TAG_t t : ents)
        for (PK_TAG_t a : s.ents[t].attribs) {
            const Attrib& at = s.attribs[a];
            // A search that finds nothing ends with d equal to the old size, which is the index
            // push_back then fills. Attributes with definitions 50, 70, 50 get the numbers 0, 1,
            // 0.
            size_t d = 0;
            while (d < defs.size() && defs[d] != at.def)
                ++d;
            if (d == defs.size())
                defs.push_back(at.def);
            // The owner is named by generic class and identifier, since its tag means nothing in
            // another session. makePart looks up the identifier and checks the class against it.
            std::string l = std::to_string(d) + " " + std::to_string(genericClass(s.ents[t].cls)) +
                            " " + std::to_string(s.ents[t].identifier) + " " +
                            std::to_string(at.fields.size());
            for (const Field& f : at.fields) {
                if (f.type == PK_ATTRIB_FIELD_string) {
                    l += " s " + hex(f.text);
                } else {
                    // The count comes first so that the parser knows where the next field starts;
                    // the values 4 and 9 are written as "i 2 4 9".
                    l += " i " + std::to_string(f.ints.size());
                    for (int32_t v : f.ints)
                        l += " " + std::to_string(v);
                }
            }
            attribs.push_back(l);
        }
    lines.push_back("attdefs " + std::to_string(defs.size()));
    for (PK_TAG_t d : defs) {
        const AttDef& def = s.defs[d];
        // Owners and fields share one line, so each list has its own count in front to mark where
        // it ends.
        std::string l = hex(def.name) + " " + std::to_string(def.cls) + " " +
                        std::to_string(def.owners.size());
        for (int32_t o : def.owners)
            l += " " + std::to_string(o);
        l += " " + std::to_string(def.fields.size());
        for (int32_t f : def.fields)
            l += " " + std::to_string(f);
        lines.push_back(l);
    }
    lines.push_back("attribs " + std::to_string(attribs.size()));
    lines.insert(lines.end(), attribs.begin(), attribs.end());
}

// One block per part: an assembly's instanced parts come before it, each
// once; `written` gives each part's block number.
void writePart(Session& s, PK_TAG_t part, std::vector<std::string>& lines,
               std::map<PK_TAG_t, size_t>& written)
{
    const Part& p = s.parts.at(part);
    if (p.assembly)
        for (PK_TAG_t inst : p.instances) {
            const PK_TAG_t sub = s.instances[inst].part;
            if (!written.count(sub))
                writePart(s, sub, lines, written);
        }
    char id[32];
    // Fixed-width hexadecimal, 16 digits and a terminator in the 32-byte buffer; parseBlock reads
    // it back with %llx.
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(p.identity));
    lines.push_back(std::string("identity ") + id);
    lines.push_back(p.assembly ? "kind assembly" : "kind body");
    lines.push_back("type " + std::to_string(p.bodyType));
    lines.push_back("next " + std::to_string(p.nextIdentifier));
    if (p.assembly) {
        lines.push_back("instances " + std::to_string(p.instances.size()));
        for (PK_TAG_t inst : p.instances) {
            const PK_INSTANCE_sf_t& sf = s.instances[inst];
            // Relies on the first loop having numbered each instanced part; at() throws if one has
            // no number.
            std::string l = std::to_string(written.at(sf.part));
            char num[32];
            for (double x : sf.transform) {
                // Seventeen significant digits let a double read back as the same value. The
                // longest result, with space, sign, point and exponent, is 25 characters, so it
                // fits in num.
                std::snprintf(num, sizeof num, " %.17g", x);
                l += num;
            }
            lines.push_back(l);
        }
    } else {
        // The shape text is split only to count its lines. With the count in front, the parser can
        // take the body over without interpreting it, even if a line in it looks like a keyword.
        std::ostringstream brep;
        BRepTools::Write(p.shape, brep);
        std::vector<std::string> brepLines;
        std::istringstream in(brep.str());
        for (std::string l; std::getline(in, l);)
            brepLines.push_back(l);
        lines.push_back("brep " + std::to_string(brepLines.size()));
        lines.insert(lines.end(), brepLines.begin(), brepLines.end());
    }

    // The identifiers keep the order of entitiesOf, and parseBlock preserves it in the list that
    // makePart passes to the builders.
    const std::vector<PK_TAG_t> ents = entitiesOf(s, part);
    std::string ids = "ids " + std::to_string(ents.size());
    for (PK_TAG_t t : ents)
        ids += " " + std::to_string(s.ents[t].identifier);
    lines.push_back(ids);
    writeAttribs(s, ents, lines);
    lines.push_back("end");
    // The number is taken before written[part] inserts an entry, so numbering starts at 0. It is
    // assigned after the recursion: an assembly A with instances of B, B and C gives B 0, C 1 and
    // A 2.
    const size_t n = written.size();
    written[part] = n;
}

// The requested part gets the last block because writePart emits what it instances first; receive
// depends on this when it takes the last block as the result.
std::vector<std::string> writeParts(Session& s, PK_TAG_t part)
{
    std::vector<std::string> lines{kMagic};
    std::map<PK_TAG_t, size_t> written;
    writePart(s, part, lines, written);
    return lines;
}

// All three callbacks must be present before anything is opened, so a file that opens can also be
// written and closed.
PK_ERROR_code_t writeFile(const std::string& key, const std::vector<std::string>& lines)
{
    Kernel& k = kernel();
    if (!k.fruRegistered || !k.fru.ffopwr || !k.fru.ffwrit || !k.fru.ffclos)
        return F7K_ERR_FILE;
    int kind = PK_FRU_kind_transmit, format = PK_FRU_format_text;
    int keylen = static_cast<int>(key.size());
    int headerlen = static_cast<int>(std::strlen(kHeaderData));
    int strid = -1, ifail = 0;
    k.fru.ffopwr(&kind, &format, key.c_str(), &keylen, kHeaderData, &headerlen, &strid, &ifail);
    if (ifail != 0)
        return F7K_ERR_FILE;
    bool ok = true;
    for (const std::string& l : lines) {
        // Each line goes out in its own call with its newline, and the length passed leaves out
        // the string terminator.
        const std::string text = l + "\n";
        int n = static_cast<int>(text.size());
        k.fru.ffwrit(&kind, &strid, &n, text.c_str(), &ifail);
        if (ifail != 0) {
            ok = false;
            break;
        }
    }
    int action = 1;
    // The close also runs after a failed write, so the stream does not stay open. It overwrites
    // ifail, which is why the write failure is kept in ok; a failed close makes the whole write
    // fail too.
    k.fru.ffclos(&kind, &strid, &action, &ifail);
    return ok && ifail == 0 ? 0 : F7K_ERR_FILE;
}

PK_ERROR_code_t readFile(const std::string& key, std::vector<std::string>& lines)
{
    Kernel& k = kernel();
    if (!k.fruRegistered || !k.fru.ffoprd || !k.fru.ffread || !k.fru.ffclos)
        return F7K_ERR_FILE;
    int kind = PK_FRU_kind_transmit, format = PK_FRU_format_text, skip = 1;
    int keylen = static_cast<int>(key.size());
    int strid = -1, ifail = 0;
    k.fru.ffoprd(&kind, &format, key.c_str(), &keylen, &skip, &strid, &ifail);
    if (ifail != 0)
        return F7K_ERR_FILE;
    const int end = 4;  // the frustrum's end of file
    std::string line;
    bool ok = true;
    for (;;) {
        char buf[4096];
        int nmax = sizeof buf, got = 0;
        k.fru.ffread(&kind, &strid, &nmax, buf, &got, &ifail);
        // End of file is also a nonzero code, so it has to be tested before the general error
        // check or each complete read would count as a failure.
        if (ifail == end)
            break;
        // The count comes from the callback; a value outside 0 to nmax would make the append below
        // read beyond buf.
        if (ifail != 0 || got < 0 || got > nmax) {
            ok = false;
            break;
        }
        // Pieces collect until one ends in a newline, so a line longer than buf may arrive in
        // several reads. Only the end of a piece is examined, which means a piece must not run on
        // past a newline into the next line.
        line.append(buf, got);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is emptied before the next piece
            // is appended.
            line.clear();
        }
    }
    // Keeps a last line that has no newline at its end.
    if (!line.empty())
        lines.push_back(line);
    int action = 1;
    k.fru.ffclos(&kind, &strid, &action, &ifail);
    // The result of the close is not considered here, since the lines are already in memory.
    return ok ? 0 : F7K_ERR_FILE;
}

// def is an index into the same block's defs and is checked while parsing. owner is a persistent
// identifier, which can be checked only in makePart, once the entities exist.
struct ParsedAttrib {
    size_t def = 0;
    int32_t ownerClass = 0, owner = 0;
    std::vector<Field> fields;
};

// block is the position of an earlier block in the file, not a tag; makePart translates it.
struct ParsedInstance {
    size_t block = 0;
    double transform[12] = {};
};

// One block in a form that needs no session, so a malformed file is refused before any tag is
// made. A body fills brep and an assembly fills instances; the other one stays empty.
struct ParsedPart {
    uint64_t identity = 0;
    bool assembly = false;
    int32_t bodyType = 0, next = 0;
    std::string brep;
    std::vector<ParsedInstance> instances;
    std::vector<int32_t> ids;
    std::vector<AttDef> defs;
    std::vector<ParsedAttrib> attribs;
};

// One part block from `at`; instances refer to the `done` blocks before it.
bool parseBlock(const std::vector<std::string>& lines, size_t& at, size_t done, ParsedPart& p)
{
    // Takes the next line, checks its keyword and leaves ss just after it, ready for the values.
    // The line is consumed even when the keyword differs, which does no harm because each caller
    // then gives up on the block.
    auto next = [&](std::istringstream& ss, const char* word) {
        if (at >= lines.size())
            return false;
        ss = std::istringstream(lines[at++]);
        std::string w;
        return static_cast<bool>(ss >> w) && w == word;
    };
    std::istringstream ss;
    std::string word;
    unsigned long long identity = 0;
    // The identity is read as a word first because it is hexadecimal. The conditions depend on
    // short-circuiting: each one uses what the one before it extracted.
    if (!next(ss, "identity") || !(ss >> word) || std::sscanf(word.c_str(), "%llx", &identity) != 1)
        return false;
    p.identity = identity;
    if (!next(ss, "kind") || !(ss >> word) || (word != "body" && word != "assembly"))
        return false;
    p.assembly = word == "assembly";
    if (!next(ss, "type") || !(ss >> p.bodyType) || !next(ss, "next") || !(ss >> p.next))
        return false;
    size_t n = 0;
    if (p.assembly) {
        if (!next(ss, "instances") || !(ss >> n) || at + n > lines.size())
            return false;
        p.instances.resize(n);
        for (ParsedInstance& inst : p.instances) {
            std::istringstream l(lines[at++]);
            // Only finished blocks may be referred to. In the third block done is 2, so 0 and 1
            // are accepted, and makePart can index its list of made parts directly.
            if (!(l >> inst.block) || inst.block >= done)
                return false;
            for (double& x : inst.transform)
                if (!(l >> x))
                    return false;
        }
    } else {
        if (!next(ss, "brep") || !(ss >> n) || at + n > lines.size())
            return false;
        // Puts back the newlines that were removed when the text was split into lines.
        for (size_t i = 0; i < n; ++i)
            p.brep += lines[at++] + "\n";
    }
    if (!next(ss, "ids") || !(ss >> n))
        return false;
    p.ids.resize(n);
    for (int32_t& v : p.ids)
        if (!(ss >> v))
            return false;
    if (!next(ss, "attdefs") || !(ss >> n))
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (at >= lines.size())
            return false;
        std::istringstream l(lines[at++]);
        AttDef d;
        size_t count = 0;
        if (!(l >> word) || !unhex(word, d.name) || !(l >> d.cls >> count))
            return false;
        d.owners.resize(count);
        for (int32_t& o : d.owners)
            if (!(l >> o))
                return false;
        if (!(l >> count))
            return false;
        d.fields.resize(count);
        for (int32_t& f : d.fields)
            if (!(l >> f))
                return false;
        p.defs.push_back(std::move(d));
    }
    if (!next(ss, "attribs") || !(ss >> n))
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (at >= lines.size())
            return false;
        std::istringstream l(lines[at++]);
        ParsedAttrib a;
        size_t count = 0;
        // The definition index is tested before it is used to fetch the field count, so the order
        // of these conditions matters. An attribute must have exactly as many fields as its
        // definition.
        if (!(l >> a.def >> a.ownerClass >> a.owner >> count) || a.def >= p.defs.size() ||
            count != p.defs[a.def].fields.size())
            return false;
        for (size_t f = 0; f < count; ++f) {
            Field fd;
            // The type comes from the definition, and the letter in the file has to agree with it:
            // "s x41" gives the text A in a string field but is refused in an integer field.
            fd.type = p.defs[a.def].fields[f];
            if (!(l >> word))
                return false;
            if (word == "s" && fd.type == PK_ATTRIB_FIELD_string) {
                if (!(l >> word) || !unhex(word, fd.text))
                    return false;
            } else if (word == "i" && fd.type == PK_ATTRIB_FIELD_integer) {
                size_t m = 0;
                if (!(l >> m))
                    return false;
                fd.ints.resize(m);
                for (int32_t& v : fd.ints)
                    if (!(l >> v))
                        return false;
            } else {
                return false;
            }
            a.fields.push_back(std::move(fd));
        }
        p.attribs.push_back(std::move(a));
    }
    // The closing word confirms that the counts led to the real end of the block, not into the
    // middle of it.
    return next(ss, "end");
}

// The blocks of a file; the last is the part the file holds.
bool parse(const std::vector<std::string>& lines, std::vector<ParsedPart>& blocks)
{
    // The whole line must match, so even a trailing carriage return makes the file unreadable.
    if (lines.empty() || lines[0] != kMagic)
        return false;
    size_t at = 1;
    while (at < lines.size()) {
        ParsedPart p;
        // The number of blocks finished so far is the limit for instance references in this one.
        if (!parseBlock(lines, at, blocks.size(), p))
            return false;
        blocks.push_back(std::move(p));
    }
    // A file with nothing after the first line has no part to give and is refused.
    return !blocks.empty();
}

// Makes the part of a parsed file, with its attribute definitions as far as
// the session lacks them, and records it for rollback.
PK_TAG_t loadedPart(const Session& s, uint64_t identity)
{
    // Compares the stored identity, which stays the same between sessions, and returns 0 if no
    // part has it.
    for (const auto& [tag, p] : s.parts)
        if (p.identity == identity)
            return tag;
    return 0;
}

// Makes the part of one block; `blocks` holds the parts of the blocks
// before it.
PK_ERROR_code_t makePart(Session& s, const ParsedPart& pp, const std::vector<PK_TAG_t>& blocks,
                         PK_TAG_t& part)
{
    // The shape or the instances are prepared before the session is changed, so the early return
    // for unreadable shape text has nothing to undo.
    TopoDS_Shape shape;
    std::vector<PK_INSTANCE_sf_t> instances;
    if (pp.assembly) {
        for (const ParsedInstance& pi : pp.instances) {
            PK_INSTANCE_sf_t sf{0, blocks[pi.block], {}};
            std::copy(pi.transform, pi.transform + 12, sf.transform);
            instances.push_back(sf);
        }
    } else {
        BRep_Builder builder;
        std::istringstream in(pp.brep);
        BRepTools::Read(shape, in, builder);
        if (shape.IsNull())
            return F7K_ERR_FILE;
    }

    // defTags runs parallel to pp.defs, so a parsed definition index works on it directly.
    // madeDefs holds only the definitions created here; undoing must not remove those the session
    // already had.
    std::vector<PK_TAG_t> defTags, madeDefs;
    for (const AttDef& d : pp.defs) {
        PK_TAG_t found = 0;
        for (const auto& [tag, other] : s.defs)
            if (other.name == d.name)
                found = tag;
        if (!found) {
            found = s.newTag(PK_CLASS_attdef);
            s.defs[found] = d;
            madeDefs.push_back(found);
        }
        defTags.push_back(found);
    }
    auto dropDefs = [&] {
        for (PK_TAG_t t : madeDefs) {
            s.defs.erase(t);
            s.kill(t);
        }
    };
    // The identifiers from the file go to the builders because the attribute lookup below needs
    // the new entities to carry them.
    part = pp.assembly ? buildAssembly(s, instances, pp.identity, &pp.ids, pp.next)
                       : buildBody(s, shape, pp.bodyType, pp.identity, &pp.ids, pp.next);
    if (!part) {
        dropDefs();
        return F7K_ERR_FILE;
    }
    std::map<int32_t, PK_TAG_t> byIdentifier;
    for (PK_TAG_t t : entitiesOf(s, part))
        byIdentifier[s.ents[t].identifier] = t;
    for (const ParsedAttrib& pa : pp.attribs) {
        auto it = byIdentifier.find(pa.owner);
        // An identifier that is missing or belongs to another class of entity means the file
        // contradicts itself, so the part and its new definitions are removed again.
        if (it == byIdentifier.end() || genericClass(s.ents[it->second].cls) != pa.ownerClass) {
            killPart(s, part);
            dropDefs();
            return F7K_ERR_FILE;
        }
        const PK_TAG_t a = s.newTag(PK_CLASS_attrib, part);
        s.attribs[a] = Attrib{defTags[pa.def], it->second, pa.fields};
        // The owner is fetched by tag after newTag, since making a tag can move entities.
        s.ents[it->second].attribs.push_back(a);
    }
    PK_ERROR_code_t rc = 0;
    // Recording waits until the part is complete. The first failure stops further recording, and
    // the part and its new definitions are then removed.
    for (PK_TAG_t d : madeDefs)
        if (!rc)
            rc = recordDefMade(s, d);
    if (!rc)
        rc = recordPartMade(s, part);
    if (rc) {
        killPart(s, part);
        dropDefs();
        part = 0;
    }
    return rc;
}

PK_ERROR_code_t receive(Session& s, const std::string& key, PK_TAG_t& part)
{
    std::vector<std::string> lines;
    if (PK_ERROR_code_t rc = readFile(key, lines))
        return rc;
    std::vector<ParsedPart> pps;
    if (!parse(lines, pps))
        return F7K_ERR_FILE;
    // Checked before anything is made: the requested part being loaded is an error, unlike an
    // instanced part.
    if (loadedPart(s, pps.back().identity))
        return KI_part_loaded;
    // Instanced parts already in the session are used as they are.
    std::vector<PK_TAG_t> blocks, made;
    for (const ParsedPart& pp : pps) {
        PK_TAG_t t = loadedPart(s, pp.identity);
        if (!t) {
            if (PK_ERROR_code_t rc = makePart(s, pp, blocks, t)) {
                // Only parts made by this call are killed; those found in the session are not in
                // made.
                for (PK_TAG_t m : made)
                    killPart(s, m);
                return rc;
            }
            made.push_back(t);
        }
        // Found and new parts are both added, so that positions match the block numbers. With B
        // already loaded, the list for B, C, A holds B's existing tag and two new ones.
        blocks.push_back(t);
    }
    part = blocks.back();
    return 0;
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

// The key comes with a length and need not be terminated, so the string is built from both. *part
// is written only on success.
void GETMOD(int* keylen, const char* key, int* part, int* ifail)
{
    kiCall("GETMOD", ifail, [&](Session& s) -> int32_t {
        if (!keylen || *keylen <= 0 || !key || !part)
            return F7K_ERR_BAD_ARG;
        PK_TAG_t made = 0;
        const int32_t rc = receive(s, std::string(key, *keylen), made);
        if (rc == 0)
            *part = made;
        return rc;
    });
}

PK_ERROR_code_t PK_PART_receive(const char* key, const PK_PART_receive_o_t*, int32_t* n_parts,
                                PK_TAG_t** parts)
{
    return pkCall("PK_PART_receive", [&](Session& s) -> PK_ERROR_code_t {
        if (!key || !*key || !n_parts || !parts)
            return F7K_ERR_BAD_ARG;
        PK_TAG_t made = 0;
        if (PK_ERROR_code_t rc = receive(s, key, made))
            return rc;
        // If the tag cannot be handed out, the caller would have no way to reach the part, so it
        // is killed.
        if (!handOut(std::vector<int32_t>{made}, n_parts, parts)) {
            killPart(s, made);
            return F7K_ERR_FILE;
        }
        return 0;
    });
}

PK_ERROR_code_t KsPartTransmit(PK_TAG_t part, const char* key)
{
    return pkCall("KsPartTransmit", [&](Session& s) -> PK_ERROR_code_t {
        if (!key || !*key)
            return F7K_ERR_BAD_ARG;
        if (!s.find(part, {PK_CLASS_body, PK_CLASS_assembly}))
            return F7K_ERR_NO_ENTITY;
        // The lines are composed in full before the file is opened, so a failure while composing
        // leaves no partly written file.
        return writeFile(key, writeParts(s, part));
    });
}

} // extern "C"
