/*
 * Builds one byte-code function in memory and hands it to smfunccopy. Declaring a variable appends
 * an SmValue and returns its index, the slot that instructions such as pushId later carry as
 * operand. Emitters such as op() and i32() append to one byte buffer, low byte first, and return
 * the assembler so that calls chain. jump(), here() and patch() work on offsets into that buffer,
 * and the loop and IF helpers are built from them. install() comes last, since it takes its sizes,
 * block count and pointers from what has been gathered so far.
 */
#pragma once
// A small assembler of command-language byte code, encoded as the compiler
// emits it, for tests and benchmarks that run functions before the compiler
// exists. Variables are declared first, then code is appended; install()
// enters the function into the function table.

#include "sm/execute/sm_opcodes.h"
#include "sm/sm_types.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

namespace f7test {

class KclAssembler {
public:
    explicit KclAssembler(std::string name) : name_(std::move(name)) {}

    int16_t local(const char* name, uint8_t type, int32_t stringMax = 0)
    {
        return declare(name, SmClassLocal, type, stringMax);
    }
    // A formal argument at 0-based position; input formals may not be assigned.
    int16_t formal(const char* name, uint8_t type, int32_t position, bool input = false)
    {
        // The returned slot counts all declared variables, while position counts arguments: a
        // formal at position 0 declared after one local gets slot 1.
        const int16_t slot = declare(name, input ? SmClassInput : SmClassArgument, type, 0);
        values_[static_cast<size_t>(slot)].data.argumentSlot = position;
        return slot;
    }
    int16_t staticVar(const char* name, uint8_t type, int32_t stringMax = 0)
    {
        return declare(name, SmClassStatic, type, stringMax);
    }
    int16_t classwide(const char* name, uint8_t type) { return declare(name, SmClassClasswide, type, 0); }
    int16_t global(const char* name, uint8_t type) { return declare(name, SmClassGlobal, type, 0); }
    int16_t function(const char* name) { return declare(name, SmClassFunctionName, SmTypeNone, 0); }
    // Makes a declared variable an array: {dims, lower1, upper1, ...}.
    void bounds(int16_t slot, std::vector<int32_t> b)
    {
        // The array is kept in a deque, whose push_back leaves earlier elements where they are, so
        // the pointer set here outlives further bounds() calls. The slot must already be declared.
        bounds_.push_back(std::move(b));
        values_[static_cast<size_t>(slot)].bounds = bounds_.back().data();
    }

    KclAssembler& op(uint8_t code)
    {
        code_.push_back(code);
        // Each of these opcodes adds one to the count that install() passes as controlBlocks. The
        // count is a total, so two nested loops and two loops in a row both give 2.
        if (code == SmOprForEqual || code == SmOprListInit || code == SmOprSwitch)
            ++blocks_;
        return *this;
    }
    KclAssembler& i16(int32_t v)
    {
        code_.push_back(static_cast<uint8_t>(v & 0xFF));
        code_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    KclAssembler& i32(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            code_.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
        return *this;
    }
    KclAssembler& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return i32(static_cast<int32_t>(bits));
    }
    // A short string operand: the bare text, or with its zero byte as values are pushed.
    KclAssembler& str(const std::string& text, bool withZero = false)
    {
        i16(static_cast<int32_t>(text.size() + (withZero ? 1 : 0)));
        code_.insert(code_.end(), text.begin(), text.end());
        if (withZero)
            code_.push_back(0);
        return *this;
    }

    KclAssembler& stmt(int32_t line, int32_t number = 1) { return op(SmOprStmtNumber).i32((line << 8) | number); }
    KclAssembler& pushId(int16_t slot) { return op(SmOprPushId).i16(slot); }
    KclAssembler& pushInt(int32_t v)
    {
        // The value goes through raw(), not op(), because op() would count a value that happens to
        // equal a block opcode as a new block.
        if (v >= 0 && v <= 255)
            return op(SmOprPushIntByte).raw(static_cast<uint8_t>(v));
        return op(SmOprPushInt).i32(v);
    }
    KclAssembler& pushReal(float v) { return op(SmOprPushReal).f32(v); }
    KclAssembler& pushString(const std::string& text) { return op(SmOprPushString).str(text, true); }
    KclAssembler& call(int16_t function, int32_t count) { return pushId(function).op(SmOprFuncCall).i16(count); }
    KclAssembler& raw(uint8_t b)
    {
        code_.push_back(b);
        return *this;
    }

    int32_t here() const { return static_cast<int32_t>(code_.size()); }
    // Emits a jump instruction and returns where its operand lies, for patch().
    int32_t jump(uint8_t code, int32_t target = 0)
    {
        op(code);
        // Taken after the opcode, so an instruction emitted at offset 10 returns 11, the first of
        // the four operand bytes.
        const int32_t at = here();
        i32(target);
        return at;
    }
    void patch(int32_t at, int32_t target)
    {
        for (int k = 0; k < 4; ++k)
            code_[static_cast<size_t>(at + k)] = static_cast<uint8_t>((static_cast<uint32_t>(target) >> (8 * k)) & 0xFF);
    }

    // FOR var = start TO limit [BY step] body END FOR, as the compiler lays it out.
    template <typename Start, typename Limit, typename Body>
    KclAssembler& forLoop(int16_t var, Start start, Limit limit, Body body)
    {
        return forLoopBy(var, start, limit, nullptr, body);
    }
    template <typename Start, typename Limit, typename Step, typename Body>
    KclAssembler& forLoopBy(int16_t var, Start start, Limit limit, Step step, Body body)
    {
        op(SmOprForEqual).i16(var);
        start();
        op(SmOprForInit);
        limit();
        op(SmOprForTo);
        // forLoop() passes nullptr as step, and this compile-time test then drops the BY part; a
        // nullptr could not be called the way step() is.
        if constexpr (!std::is_same_v<Step, std::nullptr_t>) {
            step();
            op(SmOprForBy);
        }
        const int32_t forAt = here();
        const int32_t toEnd = jump(SmOprFor);
        body();
        // The exit jump lands on the END FOR instruction itself, whereas END FOR jumps back to the
        // FOR instruction, past the start, limit and step code, which is laid out ahead of it.
        const int32_t endAt = here();
        jump(SmOprEndFor, forAt);
        patch(toEnd, endAt);
        return *this;
    }
    // IF cond THEN body END IF.
    template <typename Cond, typename Body>
    KclAssembler& ifThen(Cond cond, Body body)
    {
        cond();
        const int32_t skip = jump(SmOprIfThen);
        body();
        op(SmOprEndIf);
        // Taken after END IF, so the patched jump passes over that instruction, unlike the FOR
        // exit, which lands on its END FOR.
        patch(skip, here());
        return *this;
    }

    // Enters the function into the table (replacing one of the same name).
    SmFunction* install()
    {
        SmFunction proto{};
        // proto starts zeroed and its last name byte is not written, so a longer name is cut but
        // still ends in zero.
        std::strncpy(proto.name, name_.c_str(), sizeof proto.name - 1);
        std::vector<SmValue*> table;
        for (SmValue& v : values_)
            table.push_back(&v);
        proto.revision = SmRevision;
        proto.varCount = static_cast<int32_t>(values_.size());
        proto.variables = table.empty() ? nullptr : table.data();
        proto.codeSize = here();
        proto.code = code_.data();
        proto.controlBlocks = blocks_;
        for (const SmValue& v : values_) {
            proto.extraSize += smroundup(static_cast<int32_t>(std::strlen(v.name)) + 1);
            int32_t boundsSize = 0;
            smsymboundssize(&v, &boundsSize);
            proto.extraSize += smroundup(boundsSize);
            int32_t allocated = 0;
            const int32_t size = smroundup(smsymdatasize(&v, &allocated));
            if (v.storageClass == SmClassLocal && allocated)
                proto.dynamicSize += size;
            if (v.storageClass == SmClassStatic)
                proto.staticSize += static_cast<int32_t>(sizeof(SmValue)) + (allocated ? size : 0);
            if (v.storageClass == SmClassClasswide)
                proto.classwideSize += static_cast<int32_t>(sizeof(SmValue)) + (allocated ? size : 0);
        }
        return smfunccopy(1, &proto);
    }

private:
    int16_t declare(const char* name, uint8_t storageClass, uint8_t type, int32_t stringMax)
    {
        names_.emplace_back(name);
        SmValue v{};
        v.slot = static_cast<int16_t>(values_.size());
        v.storageClass = storageClass;
        v.dataType = type;
        // names_ is a deque for the same reason as bounds_: a short string can keep its characters
        // inside the object, so moving it, as a growing vector would, could leave this pointer
        // behind.
        v.name = names_.back().data();
        v.stringMax = stringMax;
        values_.push_back(v);
        return v.slot;
    }

    std::string name_;
    std::deque<std::string> names_;
    std::deque<SmValue> values_;
    std::deque<std::vector<int32_t>> bounds_;
    std::vector<uint8_t> code_;
    int32_t blocks_ = 0;
};

} // namespace f7test
