// The parser's handlers of nodes, elements, user elements and sets.
#include "deck_reader/parser.h"

#include <atomic>

#include <sys/mman.h>

namespace deck::parsing {

bool Parser::Begin(Block& b)
{
    const std::string k = NoBlanks(b.keyword);
    if ((k != "NODE" && k != "ELEMENT") || (k == "ELEMENT" && WaitsForItsUserType(b)))
        return false;
    Prepare(b);
    nodeLines_ = k == "NODE";
    if (nodeLines_)
        NodesBegin(b);
    else
        ElementsBegin(b);
    return true;
}

void Parser::Line(const Location& where, const std::vector<std::string_view>& fields)
{
    if (nodeLines_)
        NodeLine(where, fields);
    else
        ElementLine(where, fields);
}

// A run of node or element lines. Node and element lines of plain fields
// are read from their text in one pass, ahead of their turn and shared out
// among the pool's threads a piece at a time; then each line is taken in
// the deck's order on this thread, so that whatever is refused or warned
// of names the same line as one line at a time would, and the first
// refusal is the one reported. Anything else, and anything to warn of or
// refuse, goes the way of its fields.
void Parser::Lines(const Location& first, std::span<const DataLine> lines)
{
    // A piece's element ids are at most about a megabyte.
    constexpr size_t kPieceLines = size_t{1} << 15, kPieceIds = size_t{1} << 18;
    const size_t ids = nodeLines_ ? 0 : ElementIdsAhead();
    const size_t piece = ids == 0 ? kPieceLines : std::clamp(kPieceIds / ids, size_t{1}, kPieceLines);
    Location where = first;
    for (size_t at = 0; at < lines.size(); at += piece)
    {
        const std::span<const DataLine> part = lines.subspan(at, std::min(piece, lines.size() - at));
        ReadAhead(part);
        if (TakeAllAhead(where, part))
            continue;
        for (size_t i = 0; i < part.size(); ++i)
        {
            where.line = part[i].line;
            if (TakeAhead(where, i))
                continue;
            SplitDataFields(part[i].text, fields_);
            Line(where, fields_);
        }
    }
}

// A field of one to nine digits and blanks around them that ends at a
// comma or the line's end, as SplitDataFields and ToId would read it: p
// is left at that comma or end.
inline bool Parser::PlainId(const char*& p, const char* end, int32_t& id)
{
    while (p < end && IsSpace(*p))
        ++p;
    const char* first = p;
    const char* most = end - p > 9 ? p + 9 : end;
    uint32_t value = 0;
    for (uint32_t digit = 0; p < most && (digit = static_cast<unsigned char>(*p) - uint32_t{'0'}) <= 9; ++p)
        value = value * 10 + digit;
    if (p == first || value == 0)
        return false;
    while (p < end && IsSpace(*p))
        ++p;
    id = static_cast<int32_t>(value);
    return p == end || *p == ',';
}

// A node id and up to three coordinates, each a number or blank.
inline bool Parser::PlainNode(std::string_view text, Node& node)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    node = Node{};
    if (!PlainId(p, end, node.id))
        return false;
    for (size_t field = 1; p < end; ++field)
    {
        ++p;  // the comma
        // A comma that ends the line closes the last field.
        if (p == end)
            break;
        if (field == 4)
            return false;
        const std::string_view number = NextField(p, end);
        if (number.empty())
            continue;
        const std::optional<double> value = ReadNumber(number);
        if (!value || !std::isfinite(*value))
            return false;
        node.xyz[field - 1] = *value;
    }
    return true;
}

// An element's id and its type's number of node ids (need together), all
// on one line.
inline bool Parser::PlainElement(std::string_view text, size_t need, int32_t* ids)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (size_t k = 0; k < need; ++k)
    {
        if (!PlainId(p, end, ids[k]) || (p == end && k + 1 < need))
            return false;
        if (p < end)
            ++p;
    }
    // A comma that ends the line closes the last field; more fields are
    // warned of by the other way.
    return p == end;
}

namespace {

bool NamesANodeTwice(const int32_t* nodes, size_t count)
{
    bool repeats = false;
    for (size_t i = 1; i < count; ++i)
        for (size_t j = 0; j < i; ++j)
            repeats |= nodes[j] == nodes[i];
    return repeats;
}

// The capacity that room for n more reaches, grown as RoomForOne grows it.
template <typename V>
size_t GrownCapacity(const V& v, size_t n)
{
    size_t capacity = v.capacity();
    while (v.size() + n > capacity)
        capacity = capacity >= 4096 ? capacity * 4 : std::max(capacity * 2, v.size() + n);
    return capacity;
}

// Room for n more in an array that grows with the mesh, as RoomForOne
// makes it one at a time.
template <typename V>
void RoomFor(V& v, size_t n)
{
    if (v.size() + n > v.capacity())
        v.reserve(GrownCapacity(v, n));
}

// The whole pages of a large array's room for its next n items.
struct Room
{
    char* begin;
    size_t bytes;
};

// A large array that grows is copied into fresh memory: the pages the copy
// writes are asked of the kernel by the pool's threads first, so that
// this thread does not fault them in and clear them one after another.
template <typename V>
void GrowOnPool(WorkPool& pool, V& v, size_t n)
{
#ifdef MADV_POPULATE_WRITE
    if (v.size() + n <= v.capacity() || v.size() * sizeof(v[0]) < kLargeArrayBytes)
        return;
    V grown;
    grown.reserve(GrownCapacity(v, n));
    constexpr uintptr_t kPage = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(grown.data()) & ~(kPage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(grown.data() + v.size()) & ~(kPage - 1);
    const size_t pages = (to - from) / kPage;
    pool.ForEach(pages, 256, [&](size_t begin, size_t end) {
        madvise(reinterpret_cast<char*>(from + begin * kPage), (end - begin) * kPage, MADV_POPULATE_WRITE);
    });
    grown.insert(grown.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(grown);
#else
    (void)pool, (void)v, (void)n;
#endif
}

template <typename V>
void AddRoom(std::vector<Room>& rooms, WorkPool& pool, V& v, size_t n)
{
    GrowOnPool(pool, v, n);
    RoomFor(v, n);
    if (v.capacity() * sizeof(v[0]) < kLargeArrayBytes)
        return;
    constexpr uintptr_t kPage = 4096;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(v.data() + v.size()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(v.data() + v.size() + n) & ~(kPage - 1);
    if (to > from)
        rooms.push_back({reinterpret_cast<char*>(from), to - from});
}

// Fresh pages are cleared by the kernel when first written: the share of
// the rooms' pages of the lines from begin to end of count is asked for
// here, by the slice that reads those lines, rather than by the commit's
// writes one page at a time. Nothing is written; where the kernel cannot,
// the commit's writes fault them as before.
void Populate(const std::vector<Room>& rooms, size_t begin, size_t end, size_t count)
{
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kPage = 4096;
    for (const Room& room : rooms)
    {
        const size_t pages = room.bytes / kPage;
        const size_t from = pages * begin / count, to = pages * end / count;
        if (to > from)
            madvise(room.begin + from * kPage, (to - from) * kPage, MADV_POPULATE_WRITE);
    }
#else
    (void)rooms, (void)begin, (void)end, (void)count;
#endif
}

} // namespace

// The ids a plain line of the element block gives, its id's included; 0
// where its elements are not read from their text alone.
size_t Parser::ElementIdsAhead() const
{
    const ElementBlock& e = elementBlock_;
    if (e.leftOut || e.shape->kind == ElementKind::Network)
        return 0;
    return static_cast<size_t>(e.shape->nodes) + 1;
}

// What each line gives on its own, whatever came before it: this reads
// nothing of the deck, so the lines may be read at once.
void Parser::ReadAhead(std::span<const DataLine> lines)
{
    // Fewer lines than two slices are read in place.
    constexpr size_t kSliceLines = 256;
    const size_t count = lines.size();
    ahead_.resize(count);
    const size_t need = nodeLines_ ? 0 : ElementIdsAhead();
    if (!nodeLines_ && need == 0)
    {
        for (AheadLine& line : ahead_)
            line.plain = false;
        return;
    }
    // The room that the lines' commit writes next, where they are shared out.
    std::vector<Room> rooms;
    if (pool_.Threads() > 1 && count >= 2 * kSliceLines)
    {
        const int set = nodeLines_ ? nodeSet_ : elementBlock_.set;
        if (set >= 0)
            AddRoom(rooms, pool_, (nodeLines_ ? deck_.nsets : deck_.elsets)[set].ids, count);
        if (nodeLines_)
        {
            AddRoom(rooms, pool_, deck_.nodes, count);
            AddRoom(rooms, pool_, nodeWhere_.lines, count);
        }
        else
        {
            AddRoom(rooms, pool_, deck_.elements, count);
            AddRoom(rooms, pool_, deck_.connectivity, count * (need - 1));
            AddRoom(rooms, pool_, elementWhere_.lines, count);
        }
    }
    if (nodeLines_)
    {
        pool_.ForEach(count, kSliceLines, [&](size_t begin, size_t end) {
            Populate(rooms, begin, end, count);
            for (size_t i = begin; i < end; ++i)
                ahead_[i].plain = PlainNode(lines[i].text, ahead_[i].node);
        });
        return;
    }
    aheadIds_.resize(count * need);
    pool_.ForEach(count, kSliceLines, [&](size_t begin, size_t end) {
        Populate(rooms, begin, end, count);
        for (size_t i = begin; i < end; ++i)
        {
            int32_t* ids = aheadIds_.data() + i * need;
            AheadLine& line = ahead_[i];
            line.plain = PlainElement(lines[i].text, need, ids);
            line.repeats = line.plain && NamesANodeTwice(ids + 1, need - 1);
        }
    });
}

// The line read ahead taken as one line at a time would take it; false
// where it goes the way of its fields.
inline bool Parser::TakeAhead(const Location& where, size_t line)
{
    const AheadLine& ahead = ahead_[line];
    if (!ahead.plain)
        return false;
    if (nodeLines_)
    {
        AddNode(where, ahead.node);
        return true;
    }
    // An element that goes on from the lines before takes this one's fields.
    if (!elementBlock_.fields.empty())
        return false;
    const size_t need = static_cast<size_t>(elementBlock_.shape->nodes) + 1;
    const int32_t* ids = aheadIds_.data() + line * need;
    auto& connectivity = deck_.connectivity;
    Element element = NewElement(ids[0]);
    element.firstNode = connectivity.size();
    RoomFor(connectivity, need - 1);
    connectivity.insert(connectivity.end(), ids + 1, ids + need);
    AddElement(where, element, ahead.repeats);
    return true;
}

// A piece of lines all read ahead, whose ids rise above every id held and
// above the last member of their block's set, is taken at once: taken a
// line at a time, such lines warn of nothing and refuse nothing, and each
// goes to the end of every array. Whatever else goes line by line.
bool Parser::TakeAllAhead(Location where, std::span<const DataLine> lines)
{
    const size_t count = lines.size();
    if (count == 0 || (!nodeLines_ && !elementBlock_.fields.empty()))
        return false;
    const size_t need = nodeLines_ ? 0 : static_cast<size_t>(elementBlock_.shape->nodes) + 1;
    auto idOf = [&](size_t i) { return nodeLines_ ? ahead_[i].node.id : aheadIds_[i * need]; };
    for (size_t i = 0; i < count; ++i)
        if (!ahead_[i].plain || ahead_[i].repeats || (i > 0 && idOf(i) <= idOf(i - 1)))
            return false;
    IdIndex& byId = nodeLines_ ? deck_.nodeById : deck_.elementById;
    if (!byId.Above(idOf(0)))
        return false;
    const int set = nodeLines_ ? nodeSet_ : elementBlock_.set;
    if (set >= 0)
    {
        const std::vector<int32_t>& ids = (nodeLines_ ? deck_.nsets : deck_.elsets)[set].ids;
        if (!(nodeLines_ ? nsetMembers_ : elsetMembers_)[set].rising || (!ids.empty() && idOf(0) <= ids.back()) ||
            members_ + static_cast<int64_t>(count) > limits_.setMembers)
            return false;
    }
    // The arrays grow first; the pool then copies each line's share into
    // them, as the writes to memory of this size are most of the taking.
    MeshLines& at = nodeLines_ ? nodeWhere_ : elementWhere_;
    where.line = lines[0].line;
    at.Add(where);
    const size_t lineBase = at.lines.size() - 1;
    RoomFor(at.lines, count - 1);
    at.lines.resize(lineBase + count);
    std::vector<int32_t>* members = nullptr;
    size_t memberBase = 0;
    if (set >= 0)
    {
        members = &(nodeLines_ ? deck_.nsets : deck_.elsets)[set].ids;
        memberBase = members->size();
        RoomFor(*members, count);
        members->resize(memberBase + count);
        members_ += static_cast<int64_t>(count);
    }
    const size_t itemBase = nodeLines_ ? deck_.nodes.size() : deck_.elements.size();
    const size_t nodeBase = deck_.connectivity.size();
    const size_t perElement = nodeLines_ ? 0 : need - 1;
    if (nodeLines_)
    {
        RoomFor(deck_.nodes, count);
        deck_.nodes.resize(itemBase + count);
    }
    else
    {
        RoomFor(deck_.elements, count);
        deck_.elements.resize(itemBase + count);
        RoomFor(deck_.connectivity, count * perElement);
        deck_.connectivity.resize(nodeBase + count * perElement);
    }
    const Element shaped = nodeLines_ ? Element{} : NewElement(0);
    pool_.ForEach(count, 4096, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
        {
            at.lines[lineBase + i] = lines[i].line;
            if (members)
                (*members)[memberBase + i] = idOf(i);
            if (nodeLines_)
            {
                deck_.nodes[itemBase + i] = ahead_[i].node;
                continue;
            }
            const int32_t* ids = aheadIds_.data() + i * need;
            Element& element = deck_.elements[itemBase + i];
            element = shaped;
            element.id = ids[0];
            element.firstNode = nodeBase + i * perElement;
            element.nodeCount = static_cast<int32_t>(perElement);
            std::copy(ids + 1, ids + need, deck_.connectivity.begin() + static_cast<ptrdiff_t>(element.firstNode));
        }
    });
    // The ids go in as runs: a run of ids one apart is one entry.
    for (size_t i = 0; i < count;)
    {
        size_t run = 1;
        while (i + run < count && int64_t{idOf(i + run)} == int64_t{idOf(i)} + static_cast<int64_t>(run))
            ++run;
        byId.InsertRun(idOf(i), static_cast<int>(itemBase + i), static_cast<int32_t>(run));
        i += run;
    }
    return true;
}

// The lowest index of an element with a node that is not defined, or the
// count of elements: a read of the deck alone, shared out.
size_t Parser::FirstWithUndefinedNode()
{
    const size_t count = deck_.elements.size();
    std::atomic<size_t> first{count};
    pool_.ForEach(count, 4096, [&](size_t begin, size_t end) {
        for (size_t e = begin; e < end && e < first.load(std::memory_order_relaxed); ++e)
            for (int32_t node : deck_.NodesOf(deck_.elements[e]))
                if (deck_.nodeById.Find(node) < 0)
                {
                    size_t lowest = first.load(std::memory_order_relaxed);
                    while (e < lowest && !first.compare_exchange_weak(lowest, e, std::memory_order_relaxed))
                    {
                    }
                    return;
                }
    });
    return first.load();
}

void Parser::End()
{
    if (!nodeLines_)
        ElementsEnd();
}

int Parser::SetIndex(bool nodes, const std::string& name, const Location& where, bool create)
{
    auto& byName = nodes ? deck_.nsetByName : deck_.elsetByName;
    auto& sets = nodes ? deck_.nsets : deck_.elsets;
    auto& members = nodes ? nsetMembers_ : elsetMembers_;
    std::string key = Upper(name);
    auto it = byName.find(key);
    if (it != byName.end())
        return it->second;
    if (!create)
        return -1;
    CheckName(where, name, nodes ? "node set name" : "element set name");
    WarnLongName(where, nodes ? "node set" : "element set", name, "group");
    int index = static_cast<int>(sets.size());
    sets.push_back({name, {}, {}});
    members.emplace_back();
    byName[key] = index;
    return index;
}

// The set of NSET= of a *NODE or ELSET= of an *ELEMENT: it is there for
// every *NSET or *ELSET card, wherever they stand.
int Parser::MeshSet(bool nodes, const std::string& name, const Location& where)
{
    const int set = SetIndex(nodes, name, where, true);
    std::vector<bool>& mesh = meshSets_[nodes];
    if (mesh.size() <= static_cast<size_t>(set))
        mesh.resize(static_cast<size_t>(set) + 1);
    mesh[static_cast<size_t>(set)] = true;
    return set;
}

DeckError Parser::OverMembersBudget(const Location& where) const
{
    return DeckError(where, "the sets of the deck name more than " + std::to_string(limits_.setMembers) + " members");
}

// A member named on a set's own lines (or its node or element block's);
// a repeat is kept apart, for what adds up on it.
void Parser::AddMember(bool nodes, int set, int32_t id, const Location& where)
{
    if (!TakeMember(nodes, set, id, where))
        (nodes ? nsetNamings_ : elsetNamings_).Repeat(set, id);
}

// All sets of the deck share one budget of the members they read, a repeat
// too: it bounds the work of the search as well as the room of the sets.
// False when the set holds the member already.
bool Parser::TakeMember(bool nodes, int set, int32_t id, const Location& where)
{
    if (++members_ > limits_.setMembers)
        throw OverMembersBudget(where);
    auto& s = (nodes ? deck_.nsets : deck_.elsets)[set];
    auto& seen = (nodes ? nsetMembers_ : elsetMembers_)[set];
    const bool above = s.ids.empty() || id > s.ids.back();
    if (seen.rising ? !above && std::binary_search(s.ids.begin(), s.ids.end(), id) : seen.ids.count(id) > 0)
        return false;
    if (seen.rising && !above)
    {
        seen.rising = false;
        seen.ids.insert(s.ids.begin(), s.ids.end());
    }
    if (!seen.rising)
        seen.ids.insert(id);
    RoomForOne(s.ids);
    s.ids.push_back(id);
    return true;
}

// A whole block of nodes or elements, as the lines come.
void Parser::Nodes(const Block& b)
{
    NodesBegin(b);
    for (const Card& card : b.cards)
        NodeLine(card.where, std::vector<std::string_view>(card.fields.begin(), card.fields.end()));
}

void Parser::Elements(const Block& b)
{
    if (WaitsForItsUserType(b))
    {
        waitingUserElements_.push_back(b);
        return;
    }
    ElementsBegin(b);
    for (const Card& card : b.cards)
        ElementLine(card.where, std::vector<std::string_view>(card.fields.begin(), card.fields.end()));
    ElementsEnd();
}

// The solver reads every *USER ELEMENT before any *ELEMENT: the
// elements of a user type wait, whole, for its definition.
bool Parser::WaitsForItsUserType(const Block& b) const
{
    const Param* given = b.Find("TYPE");
    if (!given || !given->hasValue || given->value.empty())
        return false;
    const std::string type = Upper(NoBlanks(given->value));
    return !ShapeOfElementType(type) && type.rfind('U', 0) == 0 && !userElements_.count(type);
}

void Parser::NodesBegin(const Block& b)
{
    nodeSet_ = -1;
    if (b.Find("NSET"))
        nodeSet_ = MeshSet(true, b.Required("NSET"), b.where);
}

inline void Parser::NodeLine(const Location& where, const std::vector<std::string_view>& fields)
{
    if (fields.empty())
        throw DeckError(where, "*NODE line needs a node id and up to three coordinates");
    // Fields after the id are x, y and z in order; what follows z is
    // not a coordinate.
    if (fields.size() > 4)
        Warn(where, "*NODE: fields after the third coordinate are not read");
    Node node;
    node.id = ToId(where, fields[0], "node id");
    for (size_t i = 1; i < fields.size() && i < 4; ++i)
        node.xyz[i - 1] = fields[i].empty() ? 0.0 : ToReal(where, fields[i], "coordinate");
    AddNode(where, node);
}

inline void Parser::AddNode(const Location& where, const Node& node)
{
    if (!deck_.nodeById.Insert(node.id, static_cast<int>(deck_.nodes.size())))
        DefineAgain(where, node);
    else
    {
        RoomForOne(deck_.nodes);
        deck_.nodes.push_back(node);
        nodeWhere_.Add(where);
    }
    if (nodeSet_ >= 0)
        AddMember(true, nodeSet_, node.id, where);
}

// The solver takes a node's last definition, its coordinates whole (a
// field left out is 0), and adds it to the block's set again, as each
// line names it.
void Parser::DefineAgain(const Location& where, const Node& node)
{
    const int index = deck_.nodeById.at(node.id);
    auto [before, first] = nodeDefinedAgain_.try_emplace(index, where);
    Warn(where, "node " + std::to_string(node.id) + ", defined at " +
                    (first ? nodeWhere_.At(static_cast<size_t>(index)) : before->second).Text() +
                    ", is defined again: the solver takes this line's coordinates");
    before->second = where;
    std::copy(std::begin(node.xyz), std::end(node.xyz), deck_.nodes[index].xyz);
}

void Parser::ElementsBegin(const Block& b)
{
    ElementBlock& e = elementBlock_;
    e.type = b.RequiredWord("TYPE");
    e.where = b.where;
    e.shape = ShapeOfElementType(e.type);
    auto user = userElements_.find(e.type);
    e.leftOut = !e.shape && user != userElements_.end() && !ShapeOfUserElement(user->second);
    if (e.leftOut)
    {
        e.shape = ElementShape{0, user->second, 0, false, ElementKind::NoProperty};
        Warn(b.where, "*ELEMENT" + (IsPlainName(e.type) ? ", TYPE=" + e.type : "") + ": user elements of " +
                          std::to_string(user->second) + " nodes have no element topology in the import; they "
                          "are left out and their nodes kept");
    }
    else if (!e.shape && user != userElements_.end())
    {
        e.shape = ShapeOfUserElement(user->second);
        Warn(b.where, "*ELEMENT" + (IsPlainName(e.type) ? ", TYPE=" + e.type : "") +
                          ": user elements get the topology of their node count; their "
                          "property is not carried");
    }
    if (!e.shape)
        throw DeckError(b.where, "element type" + Named(b.where, e.type) + " is not supported");
    e.set = -1;
    if (b.Find("ELSET"))
        e.set = MeshSet(false, b.Required("ELSET"), b.where);
    e.fields.clear();
    auto& types = deck_.elementTypes;
    e.typeIndex = static_cast<int32_t>(std::find(types.begin(), types.end(), e.type) - types.begin());
    if (e.typeIndex == static_cast<int32_t>(types.size()))
        types.push_back(e.type);
}

// Long elements may go on over further lines without a comma: the
// fields of an element gather from its first line until it has its
// nodes.
inline void Parser::ElementLine(const Location& where, const std::vector<std::string_view>& fields)
{
    ElementBlock& e = elementBlock_;
    const size_t need = static_cast<size_t>(e.shape->nodes) + 1;
    // An element on one line is read from the line itself.
    if (e.fields.empty() && fields.size() >= need)
    {
        MakeElement(where, fields);
        return;
    }
    if (e.fields.empty())
        e.first = where;
    e.fields.insert(e.fields.end(), fields.begin(), fields.end());
    if (e.fields.size() >= need)
    {
        MakeElement(e.first, std::vector<std::string_view>(e.fields.begin(), e.fields.end()));
        e.fields.clear();
    }
}

void Parser::ElementsEnd()
{
    const ElementBlock& e = elementBlock_;
    if (!e.fields.empty())
        throw DeckError(e.first, "element of type" + Named(e.where, e.type) + " needs " +
                                     std::to_string(e.shape->nodes) + " nodes, got " +
                                     std::to_string(e.fields.size() - 1));
}

// The element of the fields of its lines, which has at least its nodes.
inline void Parser::MakeElement(const Location& where, const std::vector<std::string_view>& given)
{
    const ElementBlock& b = elementBlock_;
    if (b.leftOut)
    {
        const int32_t id = ToId(where, given[0], "element id");
        leftOutElements_.insert(id);
        if (b.set >= 0)
            AddMember(false, b.set, id, where);
        return;
    }
    const std::string& type = b.type;
    const ElementShape* shape = &*b.shape;
    size_t need = static_cast<size_t>(shape->nodes) + 1;
    if (given.size() > need)
        Warn(where, "*ELEMENT" + (IsPlainName(type) ? ", TYPE=" + type : "") + ": node numbers after the " +
                        std::to_string(shape->nodes) + " of the type are not read");
    const std::span<const std::string_view> fields(given.data(), need);
    Element element = NewElement(ToId(where, fields[0], "element id"));
    // The ids go straight to the deck's array; a refused element throws,
    // which ends the read, so nothing is taken back.
    auto& ids = deck_.connectivity;
    element.firstNode = ids.size();
    for (size_t i = 1; i < fields.size(); ++i)
    {
        // Node 0 at an end of a network element is its open inlet or
        // outlet: the element is made of its present nodes.
        const bool end = i == 1 || i + 1 == fields.size();
        if (shape->kind == ElementKind::Network && end && IsInteger(fields[i]) &&
            ToInt(where, fields[i], "node id") == 0)
            continue;
        RoomForOne(ids);
        ids.push_back(ToId(where, fields[i], "node id"));
    }
    if (static_cast<int32_t>(ids.size() - element.firstNode) < shape->nodes)
    {
        Warn(where, "*ELEMENT: network elements with an open end (node 0) are made "
                    "of their other nodes, a bar");
        const bool point = ids.size() - element.firstNode == 1;
        element.shape = point ? 1u : 2u;
        element.dimension = point ? 0 : 1;
    }
    AddElement(where, element, NamesANodeTwice(ids.data() + element.firstNode, ids.size() - element.firstNode));
}

// An element of the block being read, before its nodes.
inline Element Parser::NewElement(int32_t id) const
{
    const ElementBlock& b = elementBlock_;
    Element element;
    element.id = id;
    element.typeIndex = b.typeIndex;
    element.shape = b.shape->shape;
    element.dimension = b.shape->dimension;
    element.shell = b.shape->shell;
    element.membrane = b.shape->membrane;
    element.kind = b.shape->kind;
    return element;
}

// The element whose node ids end the deck's array from its first node on.
inline void Parser::AddElement(const Location& where, Element& element, bool repeats)
{
    const ElementBlock& b = elementBlock_;
    element.nodeCount = static_cast<int32_t>(deck_.connectivity.size() - element.firstNode);
    if (repeats)
        Warn(where, "*ELEMENT: an element that names a node more than once is taken as it is");
    if (!deck_.elementById.Insert(element.id, static_cast<int>(deck_.elements.size())))
        throw DeckError(where, "element " + std::to_string(element.id) + " is defined twice");
    RoomForOne(deck_.elements);
    deck_.elements.push_back(element);
    elementWhere_.Add(where);
    if (b.set >= 0)
        AddMember(false, b.set, element.id, where);
}

// A *NSET or *ELSET card is read where it stands, its ids and names
// checked, and its members taken when the whole deck is read: the solver
// reads every *NODE and *ELEMENT, NSET= and ELSET= too, before the first
// of them.
void Parser::SetBlock(const Block& b, bool nodes)
{
    const std::string param = nodes ? "NSET" : "ELSET";
    SetCards& pending = setCards_;
    SetCards::Card& card = pending.cards.emplace_back();
    card.nodes = nodes;
    card.set = SetIndex(nodes, b.Required(param), b.where, true);
    card.generate = b.Find("GENERATE") != nullptr;
    card.linesBegin = pending.lines.size();
    for (const Card& line : b.cards)
    {
        SetCards::Line& taken = pending.lines.emplace_back(SetCards::Line{line.where, pending.values.size(), 0});
        if (card.generate)
        {
            const Card range{line.where, ReadFields(b, line, 3)};
            if (range.fields.size() < 2)
                throw DeckError(range.where, "GENERATE needs first, last and an optional increment");
            // Bounds of a range, not ids: the range may pass the largest id.
            const int32_t first = ToPositive(range.where, range.fields[0], "first id");
            const int32_t last = ToPositive(range.where, range.fields[1], "last id");
            int32_t step = 1;
            if (range.fields.size() == 3 && !range.fields[2].empty())
                step = ToInt(range.where, range.fields[2], "increment");
            if (step <= 0)
                throw DeckError(range.where, "GENERATE increment must be positive");
            if (last < first)
                throw DeckError(range.where, "GENERATE last id is below the first");
            pending.values.insert(pending.values.end(), {first, last, step});
        }
        else
            for (const std::string& field : line.fields)
            {
                if (field.empty())
                    continue;
                if (IsInteger(field))
                    pending.values.push_back(ToId(line.where, field, nodes ? "node id" : "element id"));
                else
                {
                    pending.values.push_back(-1 - static_cast<int32_t>(pending.names.size()));
                    pending.names.push_back(field);
                }
            }
        taken.end = pending.values.size();
    }
    card.linesEnd = pending.lines.size();
}

// The members of every *NSET and *ELSET card, in the deck's order, once
// the mesh's are in their sets. A card names a set that NSET= or ELSET=
// of the mesh gives, or that an earlier card (or itself) does.
void Parser::TakeSetCards()
{
    std::vector<bool> named[2];
    for (int kind = 0; kind < 2; ++kind)
    {
        named[kind] = meshSets_[kind];
        named[kind].resize((kind ? deck_.nsets : deck_.elsets).size());
    }
    SetCards& pending = setCards_;
    for (const SetCards::Card& card : pending.cards)
    {
        const bool nodes = card.nodes;
        const int set = card.set;
        named[nodes][static_cast<size_t>(set)] = true;
        const auto& sets = nodes ? deck_.nsets : deck_.elsets;
        auto& refs = nodes ? nsetNodeRefs_[set] : elementRefs_;
        for (size_t l = card.linesBegin; l < card.linesEnd; ++l)
        {
            const SetCards::Line& line = pending.lines[l];
            const int32_t* values = pending.values.data();
            if (card.generate)
            {
                const int32_t first = values[line.begin], last = values[line.begin + 1], step = values[line.begin + 2];
                // The ids of the range that the mesh defines, so that
                // numbering with gaps is no error and a wide range costs no
                // more than the model it walks.
                const auto& byId = nodes ? deck_.nodeById : deck_.elementById;
                byId.ForEachIn(first, last, [&](int32_t id) {
                    if ((static_cast<int64_t>(id) - first) % step == 0)
                        AddMember(nodes, set, id, line.where);
                });
                continue;
            }
            for (size_t v = line.begin; v < line.end; ++v)
            {
                if (values[v] > 0)
                {
                    AddMember(nodes, set, values[v], line.where);
                    refs.push_back({values[v], line.where});
                    continue;
                }
                const std::string& field = pending.names[static_cast<size_t>(-1 - values[v])];
                const int other = SetIndex(nodes, field, line.where, false);
                if (other < 0 || !named[nodes][static_cast<size_t>(other)])
                    throw DeckError(line.where, std::string(nodes ? "node set" : "element set") +
                                                    Named(line.where, field) + " is not defined");
                // A set named again gives only what it gained since: what it
                // gave before is in this set already, as sets only grow while
                // they are read. The naming itself is logged, for its
                // repeats; the solver skips a set that names itself.
                SetNamings& namings = nodes ? nsetNamings_ : elsetNamings_;
                const size_t prefix = other != set ? namings.Naming(set, other, sets) : 0;
                size_t& read = (nodes ? nsetMembers_ : elsetMembers_)[set].named[other];
                for (const size_t end = sets[other].ids.size(); read < end; ++read)
                    TakeMember(nodes, set, sets[other].ids[read], line.where);
                if (other != set)
                    namings.Named(set, other, prefix, sets);
            }
        }
    }
    pending = SetCards{};
}

// A user element type: its elements get the topology of its node
// count. Its data lines (the active degrees of freedom) are not read.
void Parser::UserElementBlock(const Block& b)
{
    std::string type = b.RequiredWord("TYPE");
    int32_t nodes = ToId(b.where, b.Required("NODES"), "NODES");
    // The solver keeps the node count of a user element in one byte.
    if (nodes > kMaxUserElementNodes)
        throw DeckError(b.where, "*USER ELEMENT of " + std::to_string(nodes) + " nodes: NODES must be 1 to " +
                                     std::to_string(kMaxUserElementNodes));
    userElements_[type] = nodes;
    std::vector<Block> waiting, kept;
    for (Block& block : waitingUserElements_)
        (block.RequiredWord("TYPE") == type ? waiting : kept).push_back(std::move(block));
    waitingUserElements_ = std::move(kept);
    for (const Block& block : waiting)
        Elements(block);
}

// The sets that forces and pressures name count their repeats while every
// member is still in them. What the count goes through is read again, and
// counts against the members budget as the solver's loads on the set
// would read it.
void Parser::CountRepeats()
{
    std::set<int> counted[2];
    auto count = [&](bool nodes, const NamedRef& target) {
        const int set = SetIndex(nodes, target.name, target.where, false);
        if (set < 0 || !counted[nodes].insert(set).second)
            return;
        auto& sets = nodes ? deck_.nsets : deck_.elsets;
        if (!(nodes ? nsetNamings_ : elsetNamings_).Repeats(set, sets, sets[set].repeats, members_, limits_.setMembers))
            throw OverMembersBudget(target.where);
    };
    for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
        if (deck_.nodalLoads[i].kind == NodalKind::Force && !nodalTargets_[i].name.empty())
            count(true, nodalTargets_[i]);
    for (size_t i = 0; i < deck_.pressures.size(); ++i)
        if (!deck_.pressures[i].body && !pressureTargets_[i].name.empty())
            count(false, pressureTargets_[i]);
}

void Parser::DropLeftOutElements()
{
    if (leftOutElements_.empty())
        return;
    for (size_t set = 0; set < deck_.elsets.size(); ++set)
    {
        std::vector<int32_t>& ids = deck_.elsets[set].ids;
        const size_t before = ids.size();
        std::erase_if(ids, [&](int32_t id) { return leftOutElements_.count(id) != 0; });
        std::erase_if(deck_.elsets[set].repeats,
                      [&](const auto& repeat) { return leftOutElements_.count(repeat.first) != 0; });
        if (ids.empty() && before > 0)
            elsetsOfLeftOutOnly_.insert(static_cast<int>(set));
    }
}

void Parser::DropUndefinedSetNodes()
{
    for (const auto& [set, refs] : nsetNodeRefs_)
        for (const PendingRef& ref : refs)
            if (!deck_.nodeById.count(ref.id))
            {
                Warn(ref.where, "*NSET" + Named(ref.where, deck_.nsets[set].name) +
                                    " lists nodes that are not defined (the first " +
                                    std::to_string(ref.id) + "); they are skipped");
                break;
            }
    for (size_t set = 0; set < deck_.nsets.size(); ++set)
    {
        // Most sets name defined nodes only: that is checked on the pool.
        const std::vector<int32_t>& ids = deck_.nsets[set].ids;
        std::atomic<bool> undefined{false};
        pool_.ForEach(ids.size(), 4096, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end && !undefined.load(std::memory_order_relaxed); ++i)
                if (deck_.nodeById.Find(ids[i]) < 0)
                    undefined.store(true, std::memory_order_relaxed);
        });
        if (undefined.load())
            std::erase_if(deck_.nsets[set].ids, [&](int32_t id) { return !deck_.nodeById.count(id); });
        std::erase_if(deck_.nsets[set].repeats, [&](const auto& repeat) { return !deck_.nodeById.count(repeat.first); });
    }
}

int Parser::ResolveSet(bool nodes, const NamedRef& ref)
{
    int set = SetIndex(nodes, ref.name, ref.where, false);
    if (set < 0)
        throw DeckError(ref.where, std::string(nodes ? "node set" : "element set") +
                                       Named(ref.where, ref.name) + " is not defined");
    return set;
}

const Element& Parser::ElementOf(int32_t id, const Location& where)
{
    const int index = deck_.elementById.Find(id);
    if (index < 0)
        throw DeckError(where, "element " + std::to_string(id) + " is not defined");
    return deck_.elements[index];
}

} // namespace deck::parsing
