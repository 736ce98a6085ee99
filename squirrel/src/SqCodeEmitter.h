// Code generation for the compiler: instruction encoding, register allocation, jumps,
// constants and the scopes of locals. The parser describes what it has read through
// these operations and never builds an instruction itself.
//
// Expressions are described by an ExpDesc that delays materialisation: a local is used
// in place, a constant becomes an RK operand, a slot access is only emitted when its
// value is needed, and instructions whose target is still open (E_RELOC) get the
// register of whoever consumes them. Temporary registers are allocated and freed in
// stack order above the active locals.
#pragma once

#include "SqObjects.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tsq
{

struct SharedState;

enum ExpKind
{
	E_VOID,
	E_NULL,
	E_TRUE,
	E_FALSE,
	E_INT,
	E_FLOAT,
	E_STR,   // constants
	E_LOCAL, // value in local register `reg` (assignable)
	E_REG,   // value in register `reg` (temporary, or `this`)
	E_RELOC, // instruction at `pc` computes the value; its target is open
	E_FIELD, // R[reg][RK key]
	E_ENV,   // bare name K[key] on this / root
	E_OUTER, // free variable `reg`
};

struct ExpDesc
{
	ExpKind k = E_VOID;
	int reg = 0;
	int key = 0; // RK of the key for E_FIELD, constant index for E_ENV
	int pc = -1;
	TsqInteger ival = 0;
	TsqFloat fval = 0;
	String* sval = nullptr;
	bool droppable = false;    // E_RELOC that only copies a value (assignment result)
	bool fromConstant = false; // the value of a `const` or enum member named in the source

	bool isConstant() const { return k >= E_NULL && k <= E_STR; }
};

struct LocalVar
{
	String* name;
	int reg;
	int infoIndex; // entry in the prototype's debug list, -1 for unnamed registers
};

struct LoopInfo
{
	std::vector<int> breaks;
	std::vector<int> continues;
	int ntraps;
	bool isSwitch;
};

// A constant's raw identity (type and payload bits, what Value::rawEquals compares), the
// key of a function's literal table index.
struct ConstKey
{
	TsqType type;
	uint64_t bits;
	bool operator==(const ConstKey& o) const { return type == o.type && bits == o.bits; }
};

struct ConstKeyHash
{
	size_t operator()(const ConstKey& k) const
	{
		return std::hash<uint64_t>()(k.bits ^ ((uint64_t)k.type << 40));
	}
};

struct FuncState
{
	FuncState* parent = nullptr;
	FuncProto* p = nullptr;
	std::vector<LocalVar> actives;
	int freereg = 0;
	int ntraps = 0;
	std::vector<LoopInfo> loops;
	// Index of every literal in p->consts, so that a repeated literal costs one lookup
	// however many literals the function has.
	std::unordered_map<ConstKey, int, ConstKeyHash> constIndices;
	int lastTarget = -1; // pc of the last jump target (blocks peephole changes)
	int localWrites = 0; // assignments to locals so far (see infix())
};

// The object and key of a slot assignment, as registers. When they are locals and the
// right-hand side assigns a local, copies taken before the right-hand side ran are used,
// so the slot named on the left is the one set.
struct SlotOperands
{
	int obj = 0, key = 0;
	int start = 0, writes = 0;
	int objCopy = -1, keyCopy = -1;
};

// The left operand of a binary operator while its right operand is compiled.
struct InfixOperand
{
	bool deferred = false; // a constant, kept unmaterialised so that it can fold
	bool local = false;    // a local used in place (see infix())
	int rk = 0;
	int saved = 0, writes = 0, start = 0;
};

// State of a compound assignment (`+=`, `++`) while its right operand is compiled.
struct CompoundTarget
{
	SlotOperands slot;
	int temp = -1;
};

// Code cut out of the instruction stream to be placed later (a for loop's step).
struct CodeSpan
{
	std::vector<Instr> code;
	std::vector<int> lines;
};

struct ForeachLoop
{
	int base = 0;
	int start = 0;
	int jumpDone = 0;
	int jumpPost = 0;
};

struct TryBlock
{
	int trapReg = 0;
	int trap = 0;
	int jumpEnd = -1;
};

class CodeEmitter
{
public:
	CodeEmitter(SharedState* ss, String* sourceName);

	// ---- functions -------------------------------------------------------------
	// Starts a function nested in the current one; `this` is its first local.
	void openFunction(FuncState& nfs, String* name, bool isChunk);
	void addParameter(String* name);
	void setVarargs();
	void setDefaults(int n);
	// Declares a free variable of the current function, resolved in its parent.
	void declareOuter(String* name);
	// Makes `f` the function that receives code; returns the previous one.
	FuncState* switchTo(FuncState* f);
	FuncState* current() const { return fs; }
	// Ends the main chunk and returns its prototype.
	FuncProto* closeChunk();
	// Ends a nested function and leaves its closure in `e`; default values were
	// evaluated into registers from `defaultsBase` (-1: none).
	void closeFunction(ExpDesc& e, int defaultsBase);
	void markGenerator();

	// ---- lines, statements, scopes -----------------------------------------------
	void setLine(int line) { lastLine = line; }
	void statementStart(int line);
	void resetTemps();
	int freeRegister() const;
	void setFreeRegister(int r);
	int blockStart() const { return (int)fs->actives.size(); }
	void blockEnd(int level);
	int reserve(int n);
	void freeReg(int r);
	void declareLocal(String* name, ExpDesc* init);
	int localFunction(String* name);
	void storeLocal(ExpDesc& e, int reg);
	bool resolveLocal(String* name, ExpDesc& e);

	// ---- jumps and control flow --------------------------------------------------
	int label();
	int jump();
	void jumpTo(int target);
	int jumpIfFalse(ExpDesc& e);
	void jumpIfTrueTo(ExpDesc& e, int target);
	void patchTo(int jumpPc, int targetPc);
	void patchHere(int jumpPc) { patchTo(jumpPc, label()); }
	int codeMark() const { return pc(); }
	CodeSpan cutCode(int from);
	void pasteCode(const CodeSpan& span);
	void beginLoop(bool isSwitch = false);
	void endLoop(int continueTarget, int breakTarget);
	// Jumps to the end (break) or the next round (continue) of the innermost loop;
	// false when there is no such loop.
	bool breakContinue(bool isBreak);
	ForeachLoop foreachOpen(ExpDesc& container, String* key, String* value);
	void foreachClose(const ForeachLoop& loop);
	int switchSubject(ExpDesc& e);
	int caseTest(int subject, ExpDesc& c);
	TryBlock tryOpen();
	void tryClose(TryBlock& t);
	void catchVariable(const TryBlock& t, String* name);
	void tryFinish(const TryBlock& t) { patchHere(t.jumpEnd); }
	void throwValue(ExpDesc& e);
	// `return`/`yield` statements (a `return f()` becomes a tail call).
	void returnValue(ExpDesc* e, bool isYield);
	// A lambda's body value, returned as it is.
	void returnExpression(ExpDesc& e);

	// ---- expressions ---------------------------------------------------------------
	int toNextReg(ExpDesc& e);
	int toAnyReg(ExpDesc& e);
	void toReg(ExpDesc& e, int r);
	void freeExp(ExpDesc& e);
	void discardExp(ExpDesc& e, int base = -1);
	void registerExp(ExpDesc& e, int r);
	void thisExp(ExpDesc& e);
	void rootExp(ExpDesc& e);
	void global(ExpDesc& e, String* name);
	// The slot `name` of a table known when compiling (an interactive session's locals).
	void sessionSlot(ExpDesc& e, Table* session, String* name);
	// R[obj][key]: `obj` is put in a register first (as toAnyReg would).
	void field(ExpDesc& obj, ExpDesc& key);
	void fieldByName(ExpDesc& obj, String* name);
	int keyOperand(ExpDesc& k);
	void newSlotIn(int obj, int key, ExpDesc& value);
	void newSlot(ExpDesc& target, ExpDesc& value);
	SlotOperands beginAssign(const ExpDesc& target);
	void finishAssign(ExpDesc& e, SlotOperands& so, ExpDesc& rhs, bool newslot);
	// `tok` is the operator token of the arithmetic ('+', '-', ...).
	CompoundTarget beginCompound(ExpDesc& e);
	void finishCompound(ExpDesc& e, CompoundTarget& c, int tok, ExpDesc& rhs);
	void postIncrement(ExpDesc& e, int delta);
	InfixOperand infixLeft(ExpDesc& e);
	void infix(int tok, ExpDesc& e, InfixOperand& left, ExpDesc& rhs);
	int logicalLeft(ExpDesc& e, bool isAnd);
	void logicalRight(ExpDesc& e, int jump, ExpDesc& rhs);
	void prefix(int tok, ExpDesc& e);
	void deleteSlot(ExpDesc& e);
	void parentOf(ExpDesc& e);
	int callOpen(ExpDesc& e);
	void callClose(ExpDesc& e, int f, int nargs);
	void vargc(ExpDesc& e);
	void vargv(ExpDesc& e, ExpDesc& index);
	void delegate(ExpDesc& e, int delegateReg, ExpDesc& target);
	int arrayOpen(int& newPc);
	void arrayItem(int array, ExpDesc& v);
	void arrayClose(ExpDesc& e, int array, int newPc, int n);
	int newTable();
	int classOpen();
	void classCreate(int cls, int base, int attrs);
	void classMember(int cls, int k, bool hasAttrs, bool isStatic);

	int stringConst(String* s) { return constIndex(Value::object(TSQ_STRING, s)); }

private:
	int pc() const { return (int)fs->p->code.size(); }
	Instr& code(int at) { return fs->p->code[at]; }
	int emit(uint8_t op, int a, int b = 0, int c = 0, uint8_t flags = 0);
	int emitX(uint8_t op, int a, int32_t sbx, uint8_t flags = 0);
	int emitJump(uint8_t op, int a = 0) { return emitX(op, a, 0); }
	void emitReturnNull();
	void finishProto();
	int nactive() const;
	void addLocal(String* name);
	void activateLocal(String* name, int reg);
	void hiddenLocal(int reg);
	int localInfo(String* name, int reg);
	int findLocal(FuncState* f, String* name) const;
	static int findOuter(FuncState* f, String* name);
	int constIndex(const Value& v);
	static Value constValue(const ExpDesc& e);
	void discharge(ExpDesc& e);
	int toRK(ExpDesc& e);
	void freeRK2(int a, int b);
	void resultFromReg(ExpDesc& e, int r);
	void resultFromRK(ExpDesc& e, int rk);
	SlotOperands guardSlot(const ExpDesc& e);
	void insertMove(int at, int to, int from);
	void settleSlot(SlotOperands& so);
	void releaseSlot(const SlotOperands& so);
	bool foldConstants(int op, ExpDesc& a, const ExpDesc& b);
	static void undoTailCalls(FuncProto* p);
	[[noreturn]] static void error(const std::string& msg);

	SharedState* ss;
	String* sourceName;
	FuncState* fs = nullptr;
	int lastLine = 1;
};

} // namespace tsq
