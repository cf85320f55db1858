// Marks and rollback: after a mark every change appends an undo record to
// a delta written through the delta callbacks; going back to a mark reads
// the deltas back and undoes them newest first.
#include "platform/kernel/kernel_state.h"

#include <algorithm>
#include <cstring>

namespace f7k {
namespace {

// Packs one undo record as raw bytes in the machine's own byte order, so Reader must take the
// values back in exactly the order they were put in.
struct Writer {
    std::string bytes;
    void i32(int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    // The length goes first and may be zero, so a text with embedded NULs or no characters
    // survives the round trip.
    void str(const std::string& s)
    {
        i32(static_cast<int32_t>(s.size()));
        bytes += s;
    }
    // A field with two ints and the text "ab" takes 4 bytes of type, 4 of count, 8 of ints, 4 of
    // length and 2 of text: 22 in all.
    void field(const Field& f)
    {
        i32(f.type);
        i32(static_cast<int32_t>(f.ints.size()));
        for (int32_t v : f.ints)
            i32(v);
        str(f.text);
    }
};

// Reads what Writer packed. A read past the end clears ok and yields 0 or an empty string, so a
// caller can read several values and test ok once. It keeps a reference, so the string must
// outlive the reader.
struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    int32_t i32()
    {
        int32_t v = 0;
        if (at + sizeof v > bytes.size()) {
            ok = false;
            return 0;
        }
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    std::string str()
    {
        const int32_t n = i32();
        // The sign is tested before the cast, because a negative length would turn into a huge
        // size_t.
        if (n < 0 || at + static_cast<size_t>(n) > bytes.size()) {
            ok = false;
            return {};
        }
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
    Field field()
    {
        Field f;
        f.type = i32();
        const int32_t n = i32();
        // Testing ok on each turn stops a damaged count from running on after the bytes have
        // ended.
        for (int32_t i = 0; ok && i < n; ++i)
            f.ints.push_back(i32());
        f.text = str();
        return f;
    }
};

// Appends one record to the newest mark's delta, opening it when needed.
PK_ERROR_code_t writeRecord(Session& s, const Writer& w)
{
    // Without a mark there is nothing to go back to, so the change goes unrecorded and that counts
    // as success.
    if (s.marks.empty())
        return 0;
    Kernel& k = kernel();
    if (!k.deltaRegistered)
        return F7K_ERR_FILE;
    Mark& m = s.marks.back();
    // The delta is opened at the first change, so a mark with no changes after it owns no delta.
    if (!m.open) {
        int d = 0;
        if (k.delta.open_for_write_fn(m.tag, &d) != 0)
            return F7K_ERR_FILE;
        m.deltas.push_back(Delta{d, 0});
        m.open = true;
    }
    // Each record is framed by its length so that readDelta can split them; the 8-byte payload of
    // tagRecord becomes 12 bytes.
    Writer framed;
    framed.i32(static_cast<int32_t>(w.bytes.size()));
    framed.bytes += w.bytes;
    Delta& d = m.deltas.back();
    if (k.delta.write_fn(d.number, static_cast<unsigned>(framed.bytes.size()),
                         framed.bytes.data()) != 0) {
        // Whatever part of the record got in lies past the bytes counted,
        // so it is never read; later records go to a new delta.
        k.delta.close_fn(d.number);
        m.open = false;
        return F7K_ERR_FILE;
    }
    // Counted after the write has succeeded, since readDelta reads back exactly this many bytes.
    d.bytes += static_cast<uint32_t>(framed.bytes.size());
    return 0;
}

// Undoing a creation needs no old values, so the kind and the tag are the whole record.
PK_ERROR_code_t tagRecord(Session& s, Undo kind, PK_TAG_t tag)
{
    Writer w;
    w.i32(static_cast<int32_t>(kind));
    w.i32(tag);
    return writeRecord(s, w);
}

// Kind and tag lead every record; what follows depends on the kind and must match the record
// function that wrote it.
void undoRecord(Session& s, const std::string& rec)
{
    Reader r{rec};
    const auto kind = static_cast<Undo>(r.i32());
    const PK_TAG_t tag = r.i32();
    switch (kind) {
    case Undo::PartMade:
        killPart(s, tag);
        break;
    case Undo::DefMade:
        s.defs.erase(tag);
        s.kill(tag);
        break;
    case Undo::AttribMade:
        removeAttrib(s, tag);
        break;
    case Undo::AttribField: {
        const int32_t field = r.i32();
        Field f = r.field();
        auto it = s.attribs.find(tag);
        // The old value is put back if the record was read whole, the attribute still exists and
        // the index is in range; otherwise the record is skipped.
        if (r.ok && it != s.attribs.end() && field >= 0 &&
            static_cast<size_t>(field) < it->second.fields.size())
            it->second.fields[field] = std::move(f);
        break;
    }
    case Undo::AttribDeleted: {
        Attrib a;
        a.def = r.i32();
        a.owner = r.i32();
        const int32_t at = r.i32();
        const int32_t n = r.i32();
        for (int32_t i = 0; r.ok && i < n; ++i)
            a.fields.push_back(r.field());
        Entity* owner = s.find(a.owner);
        if (!r.ok || !owner || static_cast<size_t>(tag) >= s.ents.size())
            break;
        auto& list = owner->attribs;
        // Goes back to its old place so that the owner's order is restored: 9 deleted from {7, 9,
        // 12} was recorded at 1, and {7, 12} becomes {7, 9, 12} again. The clamp keeps the
        // position inside a list of another length.
        list.insert(list.begin() + std::clamp<size_t>(at, 0, list.size()), tag);
        // The attribute returns under its old tag, so earlier records that name this tag still
        // apply to it.
        s.ents[tag] = Entity{};
        endOfTags();
        s.ents[tag].cls = PK_CLASS_attrib;
        s.ents[tag].part = owner->part;
        s.attribs[tag] = std::move(a);
        break;
    }
    }
}

// Reads one delta back and splits it into its records.
bool readDelta(const Delta& d, std::vector<std::string>& records)
{
    Kernel& k = kernel();
    if (k.delta.open_for_read_fn(d.number) != 0)
        return false;
    std::string bytes(d.bytes, '\0');
    const bool read = d.bytes == 0 || k.delta.read_fn(d.number, d.bytes, bytes.data()) == 0;
    // The close comes first in the condition, so the delta is closed even when the read failed.
    if (k.delta.close_fn(d.number) != 0 || !read)
        return false;
    Reader r{bytes};
    // Two framed 8-byte records make 24 bytes, and the position goes 0, 12, 24. A length that
    // overruns the bytes fails the whole delta.
    while (r.ok && r.at < bytes.size()) {
        const int32_t n = r.i32();
        if (!r.ok || n < 0 || r.at + static_cast<size_t>(n) > bytes.size())
            return false;
        records.push_back(bytes.substr(r.at, n));
        r.at += n;
    }
    return r.ok;
}

// The index is also the mark's age, oldest first. A tag counts when it is in the list and still a
// live mark entity; otherwise the result is -1.
int markIndex(Session& s, PK_TAG_t mark)
{
    for (size_t i = 0; i < s.marks.size(); ++i)
        if (s.marks[i].tag == mark && s.find(mark, {PK_CLASS_mark}))
            return static_cast<int>(i);
    return -1;
}

// Closes the newest mark's open delta.
bool closeOpenDelta(Session& s)
{
    if (s.marks.empty() || !s.marks.back().open)
        return true;
    if (kernel().delta.close_fn(s.marks.back().deltas.back().number) != 0)
        return false;
    // Cleared after a successful close, so a failed one leaves the delta marked as open.
    s.marks.back().open = false;
    return true;
}

} // namespace

PK_ERROR_code_t recordPartMade(Session& s, PK_TAG_t part) { return tagRecord(s, Undo::PartMade, part); }
PK_ERROR_code_t recordDefMade(Session& s, PK_TAG_t def) { return tagRecord(s, Undo::DefMade, def); }
PK_ERROR_code_t recordAttribMade(Session& s, PK_TAG_t a) { return tagRecord(s, Undo::AttribMade, a); }

// Must run before the field changes, because it stores the present value. The attribute and the
// field index must already be valid.
PK_ERROR_code_t recordAttribField(Session& s, PK_TAG_t attrib, int32_t field)
{
    if (s.marks.empty())
        return 0;
    Writer w;
    w.i32(static_cast<int32_t>(Undo::AttribField));
    w.i32(attrib);
    w.i32(field);
    w.field(s.attribs[attrib].fields[field]);
    return writeRecord(s, w);
}

// Must run while the attribute is still in its owner's list, because its position, owner and
// fields are read from there.
PK_ERROR_code_t recordAttribDeleted(Session& s, PK_TAG_t attrib)
{
    if (s.marks.empty())
        return 0;
    const Attrib& a = s.attribs[attrib];
    const auto& list = s.ents[a.owner].attribs;
    Writer w;
    w.i32(static_cast<int32_t>(Undo::AttribDeleted));
    w.i32(attrib);
    w.i32(a.def);
    w.i32(a.owner);
    w.i32(static_cast<int32_t>(std::find(list.begin(), list.end(), attrib) - list.begin()));
    w.i32(static_cast<int32_t>(a.fields.size()));
    for (const Field& f : a.fields)
        w.field(f);
    return writeRecord(s, w);
}

} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_MARK_create(PK_TAG_t* mark)
{
    return pkCall("PK_MARK_create", [&](Session& s) -> PK_ERROR_code_t {
        if (!mark)
            return F7K_ERR_BAD_ARG;
        // Closing the previous mark's delta first keeps the rule that the newest mark alone can
        // have an open one.
        if (!kernel().deltaRegistered || !closeOpenDelta(s))
            return F7K_ERR_FILE;
        const PK_TAG_t t = s.newTag(PK_CLASS_mark);
        s.marks.push_back(Mark{t, {}, false});
        *mark = t;
        return 0;
    });
}

// The mark itself survives and can be gone back to again; the marks made after it are killed.
PK_ERROR_code_t PK_MARK_goto(PK_TAG_t mark)
{
    return pkCall("PK_MARK_goto", [&](Session& s) -> PK_ERROR_code_t {
        const int at = markIndex(s, mark);
        if (at < 0)
            return F7K_ERR_NO_MARK;
        if (!closeOpenDelta(s))
            return F7K_ERR_FILE;
        // Read everything back before undoing anything.
        std::vector<std::vector<std::string>> deltas;  // oldest first
        for (size_t i = at; i < s.marks.size(); ++i)
            for (const Delta& d : s.marks[i].deltas) {
                deltas.emplace_back();
                // A failure here returns with the model still as it was, since no record has been
                // undone yet.
                if (!readDelta(d, deltas.back()))
                    return F7K_ERR_FILE;
            }
        // Order matters: a field changed from 1 to 2 to 3 left records of 1 and then 2, and
        // undoing backwards sets 2 and then 1.
        for (auto d = deltas.rbegin(); d != deltas.rend(); ++d)
            for (auto r = d->rbegin(); r != d->rend(); ++r)
                undoRecord(s, *r);
        PK_ERROR_code_t rc = 0;
        // The undo is done by now, so a failed delete is reported at the end and does not stop the
        // remaining cleanup.
        for (size_t i = at; i < s.marks.size(); ++i)
            for (const Delta& d : s.marks[i].deltas)
                if (kernel().delta.delete_fn(d.number) != 0)
                    rc = F7K_ERR_FILE;
        for (size_t i = at + 1; i < s.marks.size(); ++i)
            s.kill(s.marks[i].tag);
        s.marks.resize(at + 1);
        s.marks[at].deltas.clear();
        return rc;
    });
}

// Deletes the place to return to, not the changes made since.
PK_ERROR_code_t PK_MARK_delete(PK_TAG_t mark)
{
    return pkCall("PK_MARK_delete", [&](Session& s) -> PK_ERROR_code_t {
        const int at = markIndex(s, mark);
        if (at < 0)
            return F7K_ERR_NO_MARK;
        Mark& m = s.marks[at];
        if (at > 0) {
            // The mark before takes over the changes made since this one.
            Mark& before = s.marks[at - 1];
            // Appending keeps the deltas oldest first: {1, 2} followed by {3} becomes {1, 2, 3}.
            // An open delta ends up last, where writeRecord goes on with it.
            before.deltas.insert(before.deltas.end(), m.deltas.begin(), m.deltas.end());
            before.open = m.open;
        } else {
            if (m.open) {
                if (kernel().delta.close_fn(m.deltas.back().number) != 0)
                    return F7K_ERR_FILE;
                m.open = false;
            }
            // Each delta leaves the list once it is deleted, so after a failure the list holds
            // just those still to be deleted.
            while (!m.deltas.empty()) {
                if (kernel().delta.delete_fn(m.deltas.back().number) != 0)
                    return F7K_ERR_FILE;
                m.deltas.pop_back();
            }
        }
        s.kill(mark);
        s.marks.erase(s.marks.begin() + at);
        return 0;
    });
}

} // extern "C"
