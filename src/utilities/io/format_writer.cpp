/*
 * Expands a format of literal text and "%...%" items into a line buffer of fixed width.
 * Writer::run walks the format, sends literal characters to putChar and hands each "%" to
 * directive, which parses it and either calls run again for a group or emitItem for values.
 * Integers, reals and strings come from three separate sequences, each consumed in order. A full
 * line goes to the callback and the buffer is reused. Any nonzero status, the callback's included,
 * stops the expansion, and finish then closes the buffer.
 */
#include "utilities/io/format_writer.h"

#include "utilities/memory/tracked_alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kHeapApplication = 19;
constexpr uint32_t kNoDataBits = 0x7FFFFFFFu;

// Text of one item: small items stay on the stack, long ones (a huge
// precision) go to the tracked heap.
class ItemText {
public:
    ItemText() = default;
    // An item may own a heap block that its destructor frees, so a copy would free it twice.
    ItemText(const ItemText&) = delete;
    ItemText& operator=(const ItemText&) = delete;
    ~ItemText() { release(); }

    // printf into the item; false when the heap had no room.
    bool print(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        // The return value is the full length even when the text was cut, which tells how much
        // heap is needed.
        int n = std::vsnprintf(local_, sizeof local_, fmt, ap);
        va_end(ap);
        if (n < 0)
            n = 0;
        // Two extra bytes cover the terminator and the one character insert may add later: 318
        // characters still fit the local buffer, 319 go to the heap.
        if (static_cast<size_t>(n) + 2 > sizeof local_) {
            release();
            heap_ = static_cast<char*>(MemAlloc(kHeapApplication, static_cast<uint64_t>(n) + 2, __FILE__, __LINE__));
            if (!heap_)
                return false;
            // The first pass used up the argument list, so it must be started again.
            va_start(ap, fmt);
            std::vsnprintf(heap_, static_cast<size_t>(n) + 1, fmt, ap);
            va_end(ap);
        }
        len_ = n;
        return true;
    }

    char* data() { return heap_ ? heap_ : local_; }
    int32_t size() const { return len_; }
    // Meant for shortening: n must not exceed the current size, because nothing is filled in or
    // allocated.
    void resize(int32_t n) { len_ = n; data()[n] = '\0'; }

    // Insert one character at position at (print keeps room for one).
    void insert(int32_t at, char c)
    {
        char* d = data();
        // The count includes the terminator, so the text stays terminated.
        std::memmove(d + at + 1, d + at, static_cast<size_t>(len_ - at) + 1);
        d[at] = c;
        ++len_;
    }
    void erase(int32_t at, int32_t count)
    {
        char* d = data();
        std::memmove(d + at, d + at + count, static_cast<size_t>(len_ - at - count) + 1);
        len_ -= count;
    }

private:
    void release()
    {
        if (heap_)
            MemFree(kHeapApplication, heap_, __FILE__, __LINE__);
        heap_ = nullptr;
    }
    char local_[320] = {};
    char* heap_ = nullptr;
    int32_t len_ = 0;
};

// Exponent of an E or G text: drops the exponent's leading zeros (one digit
// stays), puts a point into a mantissa that has none when asked, strips the
// mantissa's trailing zeros when asked and removes the letter E for the
// compact form.
void shapeExponentText(ItemText& t, bool addPoint, bool stripZeros, bool compact)
{
    char* d = t.data();
    char* e = std::strchr(d, 'E');
    // The mantissa ends at the E, or at the end of a G text without exponent. The edits below keep
    // this index in step.
    int32_t mantEnd = e ? static_cast<int32_t>(e - d) : t.size();
    if (e) {
        int32_t digits = mantEnd + 1;
        if (d[digits] == '+' || d[digits] == '-')
            ++digits;
        int32_t zeros = 0;
        // "1.5E+03" becomes "1.5E+3" and "E+00" becomes "E+0"; the check for the terminator spares
        // the last digit. The erased part lies behind the mantissa, so mantEnd stays valid.
        while (d[digits + zeros] == '0' && d[digits + zeros + 1] != '\0')
            ++zeros;
        if (zeros)
            t.erase(digits, zeros);
    }
    d = t.data();
    bool hasPoint = std::memchr(d, '.', static_cast<size_t>(mantEnd)) != nullptr;
    bool numeric = mantEnd > 0 && d[mantEnd - 1] >= '0' && d[mantEnd - 1] <= '9';
    // Infinity and NaN texts end in a letter and get neither point nor stripping.
    if (!numeric)
        return;
    // Comes before stripping, so that "100" turns into "100." and the point then protects its
    // zeros.
    if (!hasPoint && addPoint) {
        t.insert(mantEnd, '.');
        ++mantEnd;
        hasPoint = true;
    }
    if (hasPoint && stripZeros) {
        int32_t end = mantEnd;
        // Stops at the point at the latest: "1.500000" becomes "1.5" and "2.000000" becomes "2.".
        while (end > 1 && t.data()[end - 1] == '0')
            --end;
        if (end < mantEnd)
            t.erase(end, mantEnd - end);
        mantEnd = end;
    }
    // "1.5E+3" becomes "1.5+3"; printf writes a sign on every exponent, so the two parts stay
    // distinct. The pointer e serves as a flag here, since the edits may have moved the letter to
    // mantEnd.
    if (compact && e) {
        d = t.data();
        if (d[mantEnd] == 'E')
            t.erase(mantEnd, 1);
    }
}

// One parsed directive; the defaults stand for parts the format leaves out. Width 0 means the
// text's own length.
struct Item {
    char letter = 0;
    int32_t count = 1;
    int32_t width = 0;
    int32_t precision = -1; // -1: none given
    bool left = false;
    bool compact = false;
};

// Holds the state of one expansion. pos_ is the number of characters waiting in the line and stays
// between 0 and width_. Methods that write check failed() first, so after an error the remaining
// calls fall through without effect.
class Writer {
public:
    Writer(std::span<const int32_t> ints, std::span<const float> reals, const IoFormatStrings& strings,
           int32_t lineWidth, char* line, IoLineCallback callback)
        : ints_(ints), reals_(reals), strings_(strings), width_(lineWidth), line_(line), callback_(callback)
    {
    }

    // Expands from p up to the end of the format, or up to the ")%" that
    // closes the group when inGroup. With emit false the text is only
    // walked over: nothing is written and no argument is taken.
    const char* run(const char* p, bool inGroup, bool emit);

    // Hands the last line over and finishes the buffer.
    void finish(char endMode);

    int32_t status() const { return status_; }

private:
    const char* directive(const char* p, bool emit);
    bool nextInt(int32_t& v);
    bool nextReal(float& v);
    bool nextString(const char*& text, int32_t& length);
    void putChar(char c);
    void place(const char* text, int32_t length, int32_t padLeft, int32_t padRight);
    void handOver();
    void emitItem(const Item& item);
    const char* readNumber(const char* p, bool emit, int32_t& value, bool& given);
    bool failed() const { return status_ != 0; }

    std::span<const int32_t> ints_;
    std::span<const float> reals_;
    IoFormatStrings strings_;
    size_t nextInt_ = 0, nextReal_ = 0;
    int32_t nextString_ = 0;
    int32_t width_;
    char* line_;
    IoLineCallback callback_;
    int32_t pos_ = 0;
    int32_t status_ = 0;
};

bool Writer::nextInt(int32_t& v)
{
    // Running out of values is an error, not an empty item; values left over are not reported.
    if (nextInt_ >= ints_.size()) {
        status_ = kIoFormatTooFewArguments;
        return false;
    }
    v = ints_[nextInt_++];
    return true;
}

bool Writer::nextReal(float& v)
{
    if (nextReal_ >= reals_.size()) {
        status_ = kIoFormatTooFewArguments;
        return false;
    }
    v = reals_[nextReal_++];
    return true;
}

bool Writer::nextString(const char*& text, int32_t& length)
{
    if (nextString_ >= strings_.count || !strings_.data) {
        status_ = kIoFormatTooFewArguments;
        return false;
    }
    int32_t k = nextString_++;
    // A positive width means fixed fields stored back to back, which need no terminator. Without
    // one, trailing blanks are cut; with one, the text ends there and blanks before it are kept.
    // Otherwise the data is an array of string pointers.
    if (strings_.width > 0) {
        const char* field = static_cast<const char*>(strings_.data) + static_cast<size_t>(k) * strings_.width;
        const void* nul = std::memchr(field, '\0', static_cast<size_t>(strings_.width));
        if (nul) {
            length = static_cast<int32_t>(static_cast<const char*>(nul) - field);
        } else {
            length = strings_.width;
            while (length > 0 && field[length - 1] == ' ')
                --length;
        }
        text = field;
    } else {
        text = static_cast<const char* const*>(strings_.data)[k];
        if (!text)
            text = "";
        length = static_cast<int32_t>(std::strlen(text));
    }
    return true;
}

void Writer::handOver()
{
    if (failed())
        return;
    if (!callback_) {
        // Without a callback there is just one line, so text beyond its width ends with this
        // status.
        status_ = kIoFormatNoCallback;
        return;
    }
    status_ = callback_(pos_, line_);
    pos_ = 0;
}

void Writer::putChar(char c)
{
    if (failed())
        return;
    // A full line is handed over when another character arrives, not when it fills up. With width
    // 80, exactly 80 characters therefore give one line and no empty one after it.
    if (pos_ >= width_) {
        handOver();
        if (failed())
            return;
    }
    line_[pos_++] = c;
}

void Writer::place(const char* text, int32_t length, int32_t padLeft, int32_t padRight)
{
    int32_t total = padLeft + length + padRight;
    // Keeps an item whole where possible: at position 75 of 80, an item of 10 moves to a fresh
    // line. One wider than a whole line is split by putChar, and the test on pos_ avoids handing
    // over an empty line.
    if (total > width_ - pos_ && total <= width_ && pos_ > 0)
        handOver();
    for (int32_t i = 0; i < padLeft && !failed(); ++i)
        putChar(' ');
    for (int32_t i = 0; i < length && !failed(); ++i)
        putChar(text[i]);
    for (int32_t i = 0; i < padRight && !failed(); ++i)
        putChar(' ');
}

const char* Writer::readNumber(const char* p, bool emit, int32_t& value, bool& given)
{
    given = false;
    if (*p == '*') {
        given = true;
        // While text is being skipped no integer is taken, so the arguments stay in step with what
        // is printed.
        if (emit && !nextInt(value))
            value = 0;
        return p + 1;
    }
    if (*p >= '0' && *p <= '9') {
        given = true;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            // Growth stops once the value reaches INT32_MAX, which keeps the product within 64
            // bits; the rest of the digits are still read past.
            if (v < INT32_MAX)
                v = v * 10 + (*p - '0');
            ++p;
        }
        value = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    }
    // With no number present, value keeps the default set by the caller.
    return p;
}

void Writer::emitItem(const Item& item)
{
    ItemText t;
    const char* text = nullptr;
    int32_t length = 0;
    bool ok = true;
    switch (item.letter) {
    case 'I':
    case 'X': {
        int32_t v;
        if (!nextInt(v))
            return;
        // For integers the precision is the least number of digits: 5 with precision 3 prints
        // "005". X shows the bits as unsigned, so -1 prints "FFFFFFFF".
        int32_t p = item.precision < 0 ? 1 : item.precision;
        if (item.letter == 'I')
            ok = t.print("%.*d", p, v);
        else
            ok = t.print("%.*X", p, static_cast<unsigned>(v));
        break;
    }
    case 'F':
    case 'E':
    case 'G': {
        float v;
        if (!nextReal(v))
            return;
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Compared as bits because a NaN is unequal to everything, itself included.
        if (bits == kNoDataBits) {
            ok = t.print("NaN");
            break;
        }
        bool noPrecision = item.precision < 0;
        int32_t p = noPrecision ? 6 : item.precision;
        double d = v;
        if (item.letter == 'F') {
            ok = t.print("%.*f", p, d);
            if (!ok)
                break;
            const char* point = std::strchr(t.data(), '.');
            // With no precision given, six decimals are printed and trailing zeros dropped: 2.5
            // gives "2.5" and 3 gives "3.".
            if (noPrecision && point) {
                int32_t end = t.size();
                while (end > 1 && t.data()[end - 1] == '0')
                    --end;
                t.resize(end);
            } else if (p == 0 && !point && t.size() > 0 && t.data()[t.size() - 1] >= '0' &&
                       t.data()[t.size() - 1] <= '9') {
                t.insert(t.size(), '.');
            } else if (p > 0 && item.width > 0 && t.size() > item.width && point &&
                       point - t.data() < item.width) {
                // Decimals are given up to keep the width: 123.456 with precision 3 and width 5
                // becomes "123.4", cut and not rounded. The point must lie inside the width, so
                // digits before it are never lost.
                t.resize(item.width);
            }
        } else if (item.letter == 'E') {
            ok = t.print("%.*E", p, d);
            if (ok)
                shapeExponentText(t, p == 0, noPrecision, item.compact);
        } else {
            ok = t.print("%.*G", p, d);
            // G may print a whole number without a point, so one is requested for every precision.
            if (ok)
                shapeExponentText(t, true, noPrecision, item.compact);
        }
        break;
    }
    case 'A':
        if (!nextString(text, length))
            return;
        break;
    case 'W':
        text = " ";
        length = 1;
        break;
    case 'N':
        // With a callback even an empty line is handed over, which yields a blank line; without
        // one the break is a character in the buffer.
        if (callback_) {
            handOver();
        } else {
            putChar('\n');
        }
        return;
    default:
        text = "???";
        length = 3;
        break;
    }
    if (!ok) {
        // The item's text had no room on the heap: write what fits rather than nothing.
        text = "???";
        length = 3;
    } else if (!text) {
        text = t.data();
        length = t.size();
    }
    // The width is a minimum: longer text is not cut at this step.
    int32_t pad = item.width > length ? item.width - length : 0;
    place(text, length, item.left ? 0 : pad, item.left ? pad : 0);
}

// p points behind the opening "%".
const char* Writer::directive(const char* p, bool emit)
{
    if (*p == '%') {
        if (emit)
            putChar('%');
        return p + 1;
    }
    Item item;
    bool given;
    p = readNumber(p, emit, item.count, given);
    if (failed())
        return p;
    // A count of 0 or less still parses the directive to find its end, but prints nothing and
    // takes no further arguments.
    bool expand = emit && item.count >= 1;
    if (*p == '(') {
        const char* body = p + 1;
        // A silent walk finds the end of the group, nested groups included.
        if (!expand)
            return run(body, true, false);
        const char* end = body;
        // The same body is parsed again on every pass while the arguments move on: "%2(%I5%,)%"
        // with 7 and 8 gives "    7,    8,". After a failure end may lie inside the body, but the
        // calling run stops then too.
        for (int32_t i = 0; i < item.count && !failed(); ++i)
            end = run(body, true, true);
        return end;
    }
    if (*p == '\0')
        return p;
    item.letter = *p++;
    p = readNumber(p, expand, item.width, given);
    if (*p == '.') {
        p = readNumber(p + 1, expand, item.precision, given);
        // A negative precision taken through "*" has the same effect, since emitItem tests for
        // below zero.
        if (!given)
            item.precision = -1;
        if (*p == '.') {
            int32_t unused = 0;
            // The value has no effect on the text, but a "*" here still consumes an integer.
            p = readNumber(p + 1, expand, unused, given);
        }
    }
    while (*p != '\0' && *p != '%') {
        char o = *p++;
        if (o == 'L')
            item.left = true;
        else if (o == 'R')
            item.left = false;
        else if (o == 'C')
            item.compact = true;
    }
    if (*p == '%')
        ++p;
    if (!expand || failed())
        return p;
    if (item.width < 0)
        item.width = 0;
    // Repeated items without a width would run together, so a blank goes between them: "%3I%" with
    // 1, 2, 3 gives "1 2 3". With a width the padding separates them.
    bool separate = item.width == 0 && item.letter != 'W' && item.letter != 'N';
    for (int32_t i = 0; i < item.count && !failed(); ++i) {
        if (i > 0 && separate)
            putChar(' ');
        emitItem(item);
    }
    return p;
}

const char* Writer::run(const char* p, bool inGroup, bool emit)
{
    while (*p != '\0' && !failed()) {
        // Tested before the "%" branch, so inside a group a ")" directly followed by "%" closes
        // it, even if the "%" was meant to open an item.
        if (inGroup && p[0] == ')' && p[1] == '%')
            return p + 2;
        if (*p == '%') {
            p = directive(p + 1, emit);
            continue;
        }
        if (emit)
            putChar(*p);
        ++p;
    }
    return p;
}

void Writer::finish(char endMode)
{
    if (!failed() && pos_ > 0 && callback_) {
        // pos_ is not reset here, because the end modes below place their terminator or blanks
        // behind the last text.
        status_ = callback_(pos_, line_);
    }
    switch (endMode) {
    case 'P':
        // On a full line pos_ equals the width, so this mode needs a buffer one byte longer than
        // lineWidth.
        line_[pos_] = '\0';
        break;
    case 'C':
        // Stays within the width: on a full line the terminator replaces the last character.
        line_[pos_ < width_ ? pos_ : width_ - 1] = '\0';
        break;
    case 'F':
        // Pads with blanks to the full width and writes no terminator.
        for (int32_t i = pos_; i < width_; ++i)
            line_[i] = ' ';
        break;
    default:
        break;
    }
}

} // namespace

int32_t ioformatwrite(const char* format, std::span<const int32_t> ints, std::span<const float> reals,
                      const IoFormatStrings& strings, int32_t lineWidth, char* line,
                      IoLineCallback callback, char endMode)
{
    // A width below 1 must be refused here, because putChar stores a character after a hand-over
    // without checking for room again.
    if (!format || !line || lineWidth < 1)
        return kIoFormatNoCallback;
    Writer w(ints, reals, strings, lineWidth, line, callback);
    w.run(format, false, true);
    w.finish(endMode);
    return w.status();
}
