/*
 * Generates register-based bytecode into FuncProto objects while a parser drives it call by call.
 * A chain of FuncState records, linked through parent, tracks the function being compiled:
 * openFunction makes a new one current and finishProto pops back to the parent. Expressions travel
 * as ExpDesc descriptors that stay unevaluated (constants, fields, globals, outers) or
 * half-emitted (E_RELOC, whose destination register A is filled in later) until toReg, toAnyReg or
 * toRK fixes where the value lives. Temporaries are allocated stack-fashion above the active
 * locals through freereg and must be freed in reverse order. Jumps are emitted first and patched
 * later with relative offsets; loops collect their break and continue jumps for endLoop.
 */
#include "SqCodeEmitter.h"
#include "SqLexer.h"
#include "SqOpcodes.h"
#include "SqState.h"

#include <algorithm>
#include <cstring>

namespace tsq
{

namespace
{

// Any token not listed falls to OP_MOD, so callers must pass only binary operator tokens.
int binaryOpcode(int tok)
{
	switch (tok)
	{
	case TK_IN:
		return OP_IN;
	case TK_INSTANCEOF:
		return OP_INSTANCEOF;
	case '|':
		return OP_BOR;
	case '^':
		return OP_BXOR;
	case '&':
		return OP_BAND;
	case TK_EQ:
		return OP_EQ;
	case TK_NE:
		return OP_NE;
	case '<':
		return OP_LT;
	case TK_LE:
		return OP_LE;
	case '>':
		return OP_GT;
	case TK_GE:
		return OP_GE;
	case TK_3WAYCMP:
		return OP_CMP3;
	case TK_SHIFTL:
		return OP_SHL;
	case TK_SHIFTR:
		return OP_SHR;
	case TK_USHIFTR:
		return OP_USHR;
	case '+':
		return OP_ADD;
	case '-':
		return OP_SUB;
	case '*':
		return OP_MUL;
	case '/':
		return OP_DIV;
	default:
		return OP_MOD;
	}
}

} // namespace

// Every emitting method writes through fs, so openFunction must run before any code is emitted.
CodeEmitter::CodeEmitter(SharedState* ss, String* sourceName) : ss(ss), sourceName(sourceName) {}

void CodeEmitter::error(const std::string& msg)
{
	// Errors unwind by exception; no emitting method reports failure through its return value.
	throw CompileError{msg};
}

// ---- instructions ------------------------------------------------------------------

int CodeEmitter::emit(uint8_t op, int a, int b, int c, uint8_t flags)
{
	// Each operand is cast to 16 bits, and a line number is pushed in step with each instruction
	// so that code and lines stay the same length. The returned pc lets callers patch the
	// instruction later.
	Instr i;
	i.op = op;
	i.flags = flags;
	i.a = (uint16_t)a;
	i.b = (uint16_t)b;
	i.c = (uint16_t)c;
	fs->p->code.push_back(i);
	fs->p->lines.push_back(lastLine);
	return pc() - 1;
}

// Same as emit, but with one signed wide operand, used for jump offsets, integer literals and
// OP_LINE.
int CodeEmitter::emitX(uint8_t op, int a, int32_t sbx, uint8_t flags)
{
	Instr i;
	i.op = op;
	i.flags = flags;
	i.a = (uint16_t)a;
	i.sbx = sbx;
	fs->p->code.push_back(i);
	fs->p->lines.push_back(lastLine);
	return pc() - 1;
}

void CodeEmitter::emitReturnNull()
{
	// Flags 0 means no value register is given; returns that carry a value pass flag 1 instead.
	emit(OP_RETURN, 0, 0, 0, 0);
}

// ---- functions -----------------------------------------------------------------------

void CodeEmitter::openFunction(FuncState& nfs, String* name, bool isChunk)
{
	// The new state is linked to the current one before becoming current, and register 0 is bound
	// to `this` as the first local. In a function `this` also heads params, while nparams counts
	// only the parameters added later.
	nfs.parent = fs;
	nfs.p = ss->track(new FuncProto());
	nfs.p->source = sourceName;
	nfs.p->name = name;
	fs = &nfs;
	addLocal(ss->thisName);
	if (isChunk)
		fs->p->varargs = true; // the arguments a host passes to a chunk are its varargs
	else
		fs->p->params.push_back(ss->thisName);
}

void CodeEmitter::addParameter(String* name)
{
	// Parameters take registers in declaration order after `this`: in function(a, b), `this` is 0,
	// a is 1 and b is 2.
	addLocal(name);
	fs->p->params.push_back(name);
	fs->p->nparams++;
}

void CodeEmitter::setVarargs()
{
	fs->p->varargs = true;
}

void CodeEmitter::setDefaults(int n)
{
	fs->p->ndefaults = n;
}

void CodeEmitter::markGenerator()
{
	fs->p->generator = true;
}

// Must run while the child function is current. The name is looked up in the parent as a local
// first (index is its register), then among the parent's own outers (index into that list), and
// otherwise becomes a string constant in the parent's pool. The parent is made current for
// stringConst because constants are added to whichever function fs points to.
void CodeEmitter::declareOuter(String* name)
{
	FuncState* parent = fs->parent;
	OuterInfo oi{name, OUTER_SYMBOL, 0};
	int l = findLocal(parent, name);
	if (l >= 0)
	{
		oi.kind = OUTER_LOCAL;
		oi.idx = l;
	}
	else if ((l = findOuter(parent, name)) >= 0)
	{
		oi.kind = OUTER_OUTER;
		oi.idx = l;
	}
	else
	{
		oi.kind = OUTER_SYMBOL;
		FuncState* child = switchTo(parent);
		oi.idx = stringConst(name);
		switchTo(child);
	}
	fs->p->outers.push_back(oi);
}

FuncState* CodeEmitter::switchTo(FuncState* f)
{
	// Returning the previous state lets the caller switch back afterwards.
	FuncState* prev = fs;
	fs = f;
	return prev;
}

void CodeEmitter::finishProto()
{
	// Locals still in scope when the function ends get their debug range closed at the code size.
	for (LocalVar& l : fs->actives)
		if (l.infoIndex >= 0)
			fs->p->locals[l.infoIndex].endpc = (int)fs->p->code.size();
	// ic ends up with exactly one entry per instruction.
	fs->p->ic.resize(fs->p->code.size());
	fs = fs->parent;
}

FuncProto* CodeEmitter::closeChunk()
{
	// The implicit trailing return makes falling off the end of the chunk return null.
	emitReturnNull();
	// The proto is read before finishProto, because fs points to the parent afterwards.
	FuncProto* p = fs->p;
	finishProto();
	return p;
}

void CodeEmitter::closeFunction(ExpDesc& e, int defaultsBase)
{
	emitReturnNull();
	FuncProto* child = fs->p;
	// markGenerator may run after an earlier `return f()` was already turned into a tail call, so
	// those are rewritten now that the whole body is known.
	if (child->generator)
		undoTailCalls(child);
	finishProto();
	// After finishProto the parent is current, so the child is stored in the parent's proto list.
	fs->p->protos.push_back(child);
	int protoIdx = (int)fs->p->protos.size() - 1;
	// The index must fit in the 16-bit B operand of OP_CLOSURE.
	if (protoIdx > 0xFFFF)
		error("too many functions");
	// Default values were evaluated into registers starting at defaultsBase; resetting freereg
	// there frees them, and C carries the base. Register 0 always holds `this`, so a base of 0
	// never occurs and C = 0 marks no defaults.
	if (defaultsBase >= 0)
		fs->freereg = defaultsBase;
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_CLOSURE, 0, protoIdx, defaultsBase < 0 ? 0 : defaultsBase);
}

// A generator's `return f()` must not reuse the frame.
void CodeEmitter::undoTailCalls(FuncProto* p)
{
	// returnValue set the call's A to 0 and made the following RETURN read register B; copying B
	// into A makes the plain CALL leave its result exactly where that RETURN looks.
	for (size_t i = 0; i < p->code.size(); ++i)
	{
		Instr& in = p->code[i];
		if (in.op == OP_TAILCALL)
		{
			in.op = OP_CALL;
			in.a = in.b;
		}
	}
}

// ---- registers and scopes --------------------------------------------------------------

void CodeEmitter::statementStart(int line)
{
	// Temporaries of the previous statement are dropped; OP_LINE is emitted only when debug info
	// is enabled.
	resetTemps();
	if (ss->debugInfo)
		emitX(OP_LINE, 0, line);
}

void CodeEmitter::resetTemps()
{
	// freereg drops to the first register after the active locals.
	fs->freereg = nactive();
}

int CodeEmitter::freeRegister() const
{
	return fs->freereg;
}

void CodeEmitter::setFreeRegister(int r)
{
	fs->freereg = r;
}

// Returns the first of n consecutive registers and keeps stacksize at the high-water mark: with
// freereg 3, reserve(2) returns 3 and leaves freereg at 5.
int CodeEmitter::reserve(int n)
{
	int r = fs->freereg;
	fs->freereg += n;
	if (fs->freereg > MAX_REGS)
		error("too many local variables or temporaries");
	if (fs->freereg > fs->p->stacksize)
		fs->p->stacksize = fs->freereg;
	return r;
}

int CodeEmitter::nactive() const
{
	// One past the register of the last active entry; this relies on actives being pushed in
	// increasing register order.
	return (int)fs->actives.size() ? fs->actives.back().reg + 1 : 0;
}

// Constants, NO_REG and registers holding locals are ignored. Otherwise freereg is simply
// decremented, so r must be the most recently reserved temporary.
void CodeEmitter::freeReg(int r)
{
	if ((r & RK_CONST) || r == NO_REG)
		return;
	if (r >= nactive())
		--fs->freereg;
}

void CodeEmitter::addLocal(String* name)
{
	activateLocal(name, reserve(1));
}

// Declares a local in a register reserved earlier (its value is ready).
void CodeEmitter::activateLocal(String* name, int reg)
{
	// The debug range starts at the current pc; endpc stays -1 until blockEnd or finishProto
	// closes it.
	LocalVarInfo info{name, reg, pc(), -1};
	fs->p->locals.push_back(info);
	fs->actives.push_back(LocalVar{name, reg, (int)fs->p->locals.size() - 1});
}

// Records debug info only, without an active entry; the caller pushes the matching actives itself.
int CodeEmitter::localInfo(String* name, int reg)
{
	fs->p->locals.push_back(LocalVarInfo{name, reg, pc(), -1});
	return (int)fs->p->locals.size() - 1;
}

// Keeps a register alive for the scope without giving it a name.
void CodeEmitter::hiddenLocal(int reg)
{
	// A null name never matches a lookup, and infoIndex -1 keeps it out of the debug ranges.
	fs->actives.push_back(LocalVar{nullptr, reg, -1});
}

void CodeEmitter::blockEnd(int level)
{
	// level is the actives count at block entry; each local above it gets its debug range closed
	// at the current pc.
	while ((int)fs->actives.size() > level)
	{
		if (fs->actives.back().infoIndex >= 0)
			fs->p->locals[fs->actives.back().infoIndex].endpc = pc();
		fs->actives.pop_back();
	}
	fs->freereg = nactive();
}

int CodeEmitter::findLocal(FuncState* f, String* name) const
{
	// The search runs from the innermost declaration outward, so a later local shadows an earlier
	// one of the same name; the result is a register, not an index.
	for (int i = (int)f->actives.size() - 1; i >= 0; --i)
		if (f->actives[i].name == name)
			return f->actives[i].reg;
	return -1;
}

int CodeEmitter::findOuter(FuncState* f, String* name)
{
	// The result is an index into the function's outer list, not a register.
	for (size_t i = 0; i < f->p->outers.size(); ++i)
		if (f->p->outers[i].name == name)
			return (int)i;
	return -1;
}

// Locals win over outers; on false, e is left untouched.
bool CodeEmitter::resolveLocal(String* name, ExpDesc& e)
{
	int l = findLocal(fs, name);
	if (l >= 0)
	{
		e.k = E_LOCAL;
		e.reg = l;
		return true;
	}
	int o = findOuter(fs, name);
	if (o >= 0)
	{
		e.k = E_OUTER;
		e.reg = o;
		return true;
	}
	return false;
}

void CodeEmitter::declareLocal(String* name, ExpDesc* init)
{
	if (init)
	{
		// The initialiser must land exactly in nactive() so that locals stay contiguous; any live
		// temporary below it trips the internal error.
		int r = toNextReg(*init);
		if (r != nactive())
			error("internal error: local register");
		activateLocal(name, r);
	}
	else
	{
		int r = reserve(1);
		// A local without an initialiser is explicitly set to null.
		emit(OP_LOADNULL, r, 1);
		activateLocal(name, r);
	}
	resetTemps();
}

// The name becomes visible before anything is stored in its register.
int CodeEmitter::localFunction(String* name)
{
	int r = reserve(1);
	activateLocal(name, r);
	return r;
}

void CodeEmitter::storeLocal(ExpDesc& e, int reg)
{
	toReg(e, reg);
	resetTemps();
}

// ---- constants -------------------------------------------------------------------------

int CodeEmitter::constIndex(const Value& v)
{
	// Constants are deduplicated per function, keyed by type plus payload: the low 32 bits of i
	// for scalars, the pointer for objects. The integer 5 used twice gets one slot, and interned
	// strings that share a pointer share an entry.
	const bool scalar = v.type == TSQ_INTEGER || v.type == TSQ_BOOL || v.type == TSQ_FLOAT;
	const ConstKey key = {v.type, scalar ? (uint64_t)(uint32_t)v.i : (uint64_t)(uintptr_t)v.p};
	auto found = fs->constIndices.find(key);
	if (found != fs->constIndices.end())
		return found->second;
	std::vector<Value>& k = fs->p->consts;
	if (k.size() >= MAX_CONSTS)
		error("too many literals in one function");
	k.push_back(v);
	const int idx = (int)k.size() - 1;
	fs->constIndices.emplace(key, idx);
	return idx;
}

Value CodeEmitter::constValue(const ExpDesc& e)
{
	// Callers pass only constant descriptors, so every kind not listed is treated as a string.
	switch (e.k)
	{
	case E_NULL:
		return Value();
	case E_TRUE:
		return Value::boolean(true);
	case E_FALSE:
		return Value::boolean(false);
	case E_INT:
		return Value::integer(e.ival);
	case E_FLOAT:
		return Value::number(e.fval);
	default:
		return Value::object(TSQ_STRING, e.sval);
	}
}

// ---- jumps -------------------------------------------------------------------------------

int CodeEmitter::label()
{
	// lastTarget marks a pc that a jump may reach. The instruction just before it is then no
	// longer the only path there, so the fusing in jumpIfFalse and the dropping in discardExp
	// leave it alone.
	fs->lastTarget = pc();
	return pc();
}

int CodeEmitter::jump()
{
	return emitJump(OP_JMP);
}

void CodeEmitter::jumpTo(int target)
{
	patchTo(jump(), target);
}

void CodeEmitter::patchTo(int jumpPc, int targetPc)
{
	// Offsets are relative to the next instruction: a jump at 10 aimed at 4 stores 4 - 11 = -7.
	code(jumpPc).sbx = targetPc - (jumpPc + 1);
}

int CodeEmitter::jumpIfFalse(ExpDesc& e)
{
	// When e is the comparison emitted just before and nothing jumps past it, the comparison is
	// rewritten into its fused compare-and-jump form followed by a plain JMP. The returned pc,
	// which the caller patches to the false branch, is that JMP. For `a < b`, OP_LT becomes
	// OP_JLT.
	if (e.k == E_RELOC && e.pc == pc() - 1 && fs->lastTarget != pc())
	{
		Instr& i = code(e.pc);
		int fused = -1;
		switch (i.op)
		{
		case OP_LT:
			fused = OP_JLT;
			break;
		case OP_LE:
			fused = OP_JLE;
			break;
		case OP_GT:
			fused = OP_JGT;
			break;
		case OP_GE:
			fused = OP_JGE;
			break;
		case OP_EQ:
			fused = OP_JEQ;
			break;
		case OP_NE:
			fused = OP_JNE;
			break;
		default:
			break;
		}
		if (fused >= 0)
		{
			i.op = (uint8_t)fused;
			return jump();
		}
	}
	int r = toAnyReg(e);
	freeExp(e);
	return emitJump(OP_JZ, r);
}

void CodeEmitter::jumpIfTrueTo(ExpDesc& e, int target)
{
	// The target is already known, so this jump is patched at once, typically backwards.
	int r = toAnyReg(e);
	freeExp(e);
	patchTo(emitJump(OP_JNZ, r), target);
}

CodeSpan CodeEmitter::cutCode(int from)
{
	CodeSpan span;
	span.code.assign(fs->p->code.begin() + from, fs->p->code.end());
	span.lines.assign(fs->p->lines.begin() + from, fs->p->lines.end());
	fs->p->code.resize(from);
	fs->p->lines.resize(from);
	return span;
}

void CodeEmitter::pasteCode(const CodeSpan& span)
{
	fs->p->code.insert(fs->p->code.end(), span.code.begin(), span.code.end());
	fs->p->lines.insert(fs->p->lines.end(), span.lines.begin(), span.lines.end());
}

void CodeEmitter::beginLoop(bool isSwitch)
{
	// The trap count at loop entry lets break and continue pop try blocks opened inside the loop.
	fs->loops.push_back(LoopInfo{{}, {}, fs->ntraps, isSwitch});
}

void CodeEmitter::endLoop(int continueTarget, int breakTarget)
{
	LoopInfo& l = fs->loops.back();
	for (int j : l.continues)
		patchTo(j, continueTarget);
	for (int j : l.breaks)
		patchTo(j, breakTarget);
	fs->loops.pop_back();
}

bool CodeEmitter::breakContinue(bool isBreak)
{
	LoopInfo* target = nullptr;
	// Continue skips switch entries, which accept only break; false means no enclosing target
	// exists.
	for (int i = (int)fs->loops.size() - 1; i >= 0 && !target; --i)
		if (isBreak || !fs->loops[i].isSwitch)
			target = &fs->loops[i];
	if (!target)
		return false;
	// A break inside two try blocks within a loop entered with no traps emits OP_POPTRAP 2 before
	// its jump.
	int pop = fs->ntraps - target->ntraps;
	if (pop > 0)
		emit(OP_POPTRAP, pop);
	int j = jump();
	if (isBreak)
		target->breaks.push_back(j);
	else
		target->continues.push_back(j);
	return true;
}

ForeachLoop CodeEmitter::foreachOpen(ExpDesc& container, String* key, String* value)
{
	ForeachLoop loop;
	resetTemps();
	// Four consecutive registers hold the container, iterator, key and value; the last three start
	// as null.
	loop.base = reserve(4);
	toReg(container, loop.base);
	emit(OP_LOADNULL, loop.base + 1, 3);
	// registers: container, iterator, key, value. Reports list the loop's variables
	// innermost first as @ITERATOR@, the value, then the key (@INDEX@ when unnamed); the
	// container has no name.
	hiddenLocal(loop.base);
	// Debug entries are recorded in the order key, value, iterator, while actives are pushed as
	// iterator, key, value.
	int keyInfo = localInfo(key ? key : ss->intern("@INDEX@"), loop.base + 2);
	int valueInfo = localInfo(value, loop.base + 3);
	int iteratorInfo = localInfo(ss->intern("@ITERATOR@"), loop.base + 1);
	fs->actives.push_back(LocalVar{ss->intern("@ITERATOR@"), loop.base + 1, iteratorInfo});
	fs->actives.push_back(LocalVar{key, loop.base + 2, keyInfo});
	fs->actives.push_back(LocalVar{value, loop.base + 3, valueInfo});
	loop.start = label();
	// Both the foreach and postforeach jumps are patched to the loop end in foreachClose.
	loop.jumpDone = emitX(OP_FOREACH, loop.base, 0);
	loop.jumpPost = emitX(OP_POSTFOREACH, loop.base, 0);
	// The loop opens after the start label, so continue re-runs OP_FOREACH and break leaves past
	// the back jump.
	beginLoop();
	return loop;
}

void CodeEmitter::foreachClose(const ForeachLoop& loop)
{
	jumpTo(loop.start);
	int end = label();
	patchTo(loop.jumpDone, end);
	patchTo(loop.jumpPost, end);
	endLoop(loop.start, end);
}

int CodeEmitter::switchSubject(ExpDesc& e)
{
	resetTemps();
	// The subject is kept as a hidden local so that resetTemps at statement starts inside cases
	// never frees it.
	int subj = reserve(1);
	toReg(e, subj);
	hiddenLocal(subj);
	return subj;
}

int CodeEmitter::caseTest(int subject, ExpDesc& c)
{
	// rk is freed before t is reserved, so t may reuse rk's register: a case value in temporary 5
	// is compared into register 5. The register number survives in the returned OP_JZ, which the
	// caller patches to the next case.
	int rk = toRK(c);
	freeReg(rk);
	int t = reserve(1);
	emit(OP_EQ, t, subject, rk);
	freeReg(t);
	return emitJump(OP_JZ, t);
}

TryBlock CodeEmitter::tryOpen()
{
	TryBlock t;
	// The trap register is noted but not reserved; catchVariable later requires freereg to have
	// returned to it.
	t.trapReg = fs->freereg;
	t.trap = emitX(OP_PUSHTRAP, t.trapReg, 0);
	// ntraps is checked by breakContinue and by tail-call detection in returnValue.
	fs->ntraps++;
	return t;
}

void CodeEmitter::tryClose(TryBlock& t)
{
	// On normal exit the trap is popped and the handler skipped, and the PUSHTRAP is aimed at the
	// code that follows, which is the handler.
	fs->ntraps--;
	emit(OP_POPTRAP, 1);
	t.jumpEnd = jump();
	patchHere(t.trap);
}

void CodeEmitter::catchVariable(const TryBlock& t, String* name)
{
	int r = reserve(1);
	if (r != t.trapReg)
		error("internal error: catch register");
	activateLocal(name, r);
}

void CodeEmitter::throwValue(ExpDesc& e)
{
	int r = toAnyReg(e);
	emit(OP_THROW, r);
	freeExp(e);
}

void CodeEmitter::returnValue(ExpDesc* e, bool isYield)
{
	if (!e)
	{
		emit(isYield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
		return;
	}
	// A tail call is used only when the value is the call emitted just before, no try block is
	// open and the function is not yet known to be a generator.
	if (!isYield && e->k == E_RELOC && e->pc == pc() - 1 && code(e->pc).op == OP_CALL &&
	    fs->ntraps == 0 && !fs->p->generator)
	{
		// tail call: the frame is reused; it is undone later if the function turns out
		// to be a generator
		code(e->pc).op = OP_TAILCALL;
		code(e->pc).a = 0;
		emit(OP_RETURN, code(e->pc).b, 0, 0, 1);
		return;
	}
	int r = toAnyReg(*e);
	emit(isYield ? OP_YIELD : OP_RETURN, r, 0, 0, 1);
	freeExp(*e);
}

void CodeEmitter::returnExpression(ExpDesc& e)
{
	// Unlike returnValue, the register is not freed and no tail call is formed.
	int r = toAnyReg(e);
	emit(OP_RETURN, r, 0, 0, 1);
}

// ---- expression materialisation ----------------------------------------------------------

void CodeEmitter::discharge(ExpDesc& e)
{
	// Pending reads become an instruction whose destination is patched later. Operands are freed
	// first, key before object (the reverse of field's allocation), so the result may reuse their
	// registers. droppable is cleared so that discardExp keeps these reads.
	switch (e.k)
	{
	case E_FIELD:
		freeReg(e.key);
		freeReg(e.reg);
		e.pc = emit(OP_GET, 0, e.reg, e.key);
		e.k = E_RELOC;
		e.droppable = false;
		break;
	case E_ENV:
		e.pc = emit(OP_GETENV, 0, e.key);
		e.k = E_RELOC;
		e.droppable = false;
		break;
	case E_OUTER:
		e.pc = emit(OP_GETOUTER, 0, e.reg);
		e.k = E_RELOC;
		e.droppable = false;
		break;
	default:
		break;
	}
}

// Afterwards e is always E_REG at r; a kind that holds no value raises "expression expected".
void CodeEmitter::toReg(ExpDesc& e, int r)
{
	discharge(e);
	switch (e.k)
	{
	case E_NULL:
		emit(OP_LOADNULL, r, 1);
		break;
	case E_TRUE:
		emit(OP_LOADBOOL, r, 1);
		break;
	case E_FALSE:
		emit(OP_LOADBOOL, r, 0);
		break;
	case E_INT:
		emitX(OP_LOADINT, r, e.ival);
		break;
	case E_FLOAT:
	{
		// The four bytes of fval are stored in the wide bx operand.
		uint32_t bits;
		memcpy(&bits, &e.fval, 4);
		Instr i;
		i.op = OP_LOADFLOAT;
		i.flags = 0;
		i.a = (uint16_t)r;
		i.bx = bits;
		fs->p->code.push_back(i);
		fs->p->lines.push_back(lastLine);
		break;
	}
	case E_STR:
		emit(OP_LOADK, r, stringConst(e.sval));
		break;
	case E_RELOC:
		// An E_RELOC just has its pending destination register filled in.
		code(e.pc).a = (uint16_t)r;
		break;
	case E_LOCAL:
	case E_REG:
		if (e.reg != r)
			emit(OP_MOVE, r, e.reg);
		break;
	default:
		error("expression expected");
	}
	e.k = E_REG;
	e.reg = r;
}

void CodeEmitter::freeExp(ExpDesc& e)
{
	if (e.k == E_REG)
		freeReg(e.reg);
}

// e's own temporary is freed before reserving, so a value already in the top temporary stays put:
// a temp at 4 is freed, reserve returns 4, and no MOVE is emitted.
int CodeEmitter::toNextReg(ExpDesc& e)
{
	discharge(e);
	freeExp(e);
	int r = reserve(1);
	toReg(e, r);
	return r;
}

int CodeEmitter::toAnyReg(ExpDesc& e)
{
	discharge(e);
	// Locals and temporaries are used where they are, saving a MOVE.
	if (e.k == E_LOCAL || e.k == E_REG)
		return e.reg;
	return toNextReg(e);
}

int CodeEmitter::toRK(ExpDesc& e)
{
	// Constants become a pool index tagged with RK_CONST and emit no code.
	if (e.isConstant())
		return constIndex(constValue(e)) | RK_CONST;
	return toAnyReg(e);
}

// Evaluates an expression whose value is not used.
void CodeEmitter::discardExp(ExpDesc& e, int base)
{
	discharge(e);
	if (e.k == E_RELOC)
	{
		// A droppable trailing instruction, such as the MOVE from resultFromReg, is removed when
		// nothing jumps to the current pc; otherwise the E_RELOC is given a register so its A
		// operand is set.
		if (e.droppable && e.pc == pc() - 1 && fs->lastTarget != pc())
		{
			fs->p->code.pop_back();
			fs->p->lines.pop_back();
		}
		else
		{
			toNextReg(e);
		}
	}
	fs->freereg = base < 0 ? nactive() : base;
}

void CodeEmitter::registerExp(ExpDesc& e, int r)
{
	e = ExpDesc();
	e.k = E_REG;
	e.reg = r;
}

void CodeEmitter::thisExp(ExpDesc& e)
{
	// openFunction always binds register 0 to `this`.
	registerExp(e, 0);
}

void CodeEmitter::rootExp(ExpDesc& e)
{
	int r = reserve(1);
	emit(OP_LOADROOT, r);
	registerExp(e, r);
}

void CodeEmitter::global(ExpDesc& e, String* name)
{
	e.k = E_ENV;
	// No code is emitted until the read is discharged or assigned.
	e.key = stringConst(name);
}

void CodeEmitter::sessionSlot(ExpDesc& e, Table* session, String* name)
{
	int r = reserve(1);
	// The table is pooled by pointer, so repeated uses share one constant.
	emit(OP_LOADK, r, constIndex(Value::object(TSQ_TABLE, session)));
	registerExp(e, r);
	fieldByName(e, name);
}

// Frees two RK operands in reverse allocation order.
void CodeEmitter::freeRK2(int a, int b)
{
	// Only when both are registers and a is higher is a freed first: with a = 5 and b = 4, 5 goes
	// before 4. Otherwise b goes first.
	if (!(a & RK_CONST) && !(b & RK_CONST) && a > b)
	{
		freeReg(a);
		freeReg(b);
	}
	else
	{
		freeReg(b);
		freeReg(a);
	}
}

// An assignment's value, copied out of register `r` that is about to be freed.
void CodeEmitter::resultFromReg(ExpDesc& e, int r)
{
	e = ExpDesc();
	e.k = E_RELOC;
	// The MOVE's destination is filled in later; being droppable, it disappears when the
	// assignment is a whole statement.
	e.pc = emit(OP_MOVE, 0, r);
	e.droppable = true;
}

void CodeEmitter::resultFromRK(ExpDesc& e, int rk)
{
	// A constant value is rebuilt as a literal descriptor, so `x.a = 5` used as an expression
	// yields 5 without a MOVE.
	if (rk & RK_CONST)
	{
		Value k = fs->p->consts[rk & ~RK_CONST];
		e = ExpDesc();
		switch (k.type)
		{
		case TSQ_NULL:
			e.k = E_NULL;
			break;
		case TSQ_BOOL:
			e.k = k.i ? E_TRUE : E_FALSE;
			break;
		case TSQ_INTEGER:
			e.k = E_INT;
			e.ival = k.i;
			break;
		case TSQ_FLOAT:
			e.k = E_FLOAT;
			e.fval = k.f;
			break;
		default:
			e.k = E_STR;
			e.sval = k.s;
			break;
		}
	}
	else
	{
		resultFromReg(e, rk);
	}
}

// ---- slots ----------------------------------------------------------------------------------

void CodeEmitter::field(ExpDesc& obj, ExpDesc& key)
{
	// The object is placed before the key, which is the order discharge and freeRK2 rely on when
	// freeing them.
	int r = toAnyReg(obj);
	int k = toRK(key);
	obj = ExpDesc();
	obj.k = E_FIELD;
	obj.reg = r;
	obj.key = k;
}

void CodeEmitter::fieldByName(ExpDesc& obj, String* name)
{
	ExpDesc k;
	k.k = E_STR;
	k.sval = name;
	field(obj, k);
}

int CodeEmitter::keyOperand(ExpDesc& k)
{
	return toRK(k);
}

void CodeEmitter::newSlotIn(int obj, int key, ExpDesc& value)
{
	// The object register belongs to the caller and is left reserved; only the key and value are
	// freed.
	int rv = toRK(value);
	emit(OP_NEWSLOT, obj, key, rv);
	freeRK2(key, rv);
}

void CodeEmitter::newSlot(ExpDesc& target, ExpDesc& value)
{
	int val = toAnyReg(value);
	emit(OP_NEWSLOT, target.reg, target.key, val);
	// resetTemps drops every temporary, so this is for statement level only.
	resetTemps();
}

// An object or key held in a local register (1 up to nactive()-1) gets a copy register reserved
// now. The MOVE into it is inserted only if the right-hand side writes a local: in `a[i] = i++`
// the copy keeps the old i.
SlotOperands CodeEmitter::guardSlot(const ExpDesc& e)
{
	SlotOperands so;
	so.obj = e.reg;
	so.key = e.key;
	so.start = pc();
	so.writes = fs->localWrites;
	if (e.reg > 0 && e.reg < nactive())
		so.objCopy = reserve(1);
	if (!(e.key & RK_CONST) && e.key > 0 && e.key < nactive())
		so.keyCopy = reserve(1);
	return so;
}

void CodeEmitter::insertMove(int at, int to, int from)
{
	Instr mv;
	mv.op = OP_MOVE;
	mv.flags = 0;
	mv.a = (uint16_t)to;
	mv.b = (uint16_t)from;
	mv.c = 0;
	// Later instructions shift by one, and lastTarget is shifted with them if it lies at or after
	// the insertion point.
	fs->p->code.insert(fs->p->code.begin() + at, mv);
	fs->p->lines.insert(fs->p->lines.begin() + at, lastLine);
	if (fs->lastTarget >= at)
		fs->lastTarget++;
}

void CodeEmitter::settleSlot(SlotOperands& so)
{
	// If no local was written since guardSlot, the reserved copies stay unused until releaseSlot
	// frees them.
	if (fs->localWrites == so.writes)
		return;
	if (so.objCopy >= 0)
	{
		insertMove(so.start, so.objCopy, so.obj);
		so.obj = so.objCopy;
	}
	if (so.keyCopy >= 0)
	{
		insertMove(so.start, so.keyCopy, so.key);
		so.key = so.keyCopy;
	}
}

void CodeEmitter::releaseSlot(const SlotOperands& so)
{
	// The key copy was reserved last, so it is freed first.
	if (so.keyCopy >= 0)
		freeReg(so.keyCopy);
	if (so.objCopy >= 0)
		freeReg(so.objCopy);
}

SlotOperands CodeEmitter::beginAssign(const ExpDesc& target)
{
	// Only fields have operands to guard; locals and globals need none.
	if (target.k == E_FIELD)
		return guardSlot(target);
	return SlotOperands();
}

void CodeEmitter::finishAssign(ExpDesc& e, SlotOperands& so, ExpDesc& rhs, bool newslot)
{
	if (e.k == E_LOCAL)
	{
		// The value goes straight into the local, and the write count makes pending guards take
		// their copies.
		toReg(rhs, e.reg);
		fs->localWrites++;
		return; // e stays the local
	}
	if (e.k == E_ENV)
	{
		int rk = toRK(rhs);
		// A new global slot uses OP_NEWSLOT with A 0 and the name tagged as a constant key.
		if (newslot)
			emit(OP_NEWSLOT, 0, e.key | RK_CONST, rk);
		else
			emit(OP_SETENV, 0, rk, e.key);
		freeReg(rk);
		resultFromRK(e, rk);
		return;
	}
	int rk = toRK(rhs);
	settleSlot(so);
	emit(newslot ? OP_NEWSLOT : OP_SET, so.obj, so.key, rk);
	// Freeing runs in reverse reservation order: value, operand copies, then the object and key.
	freeReg(rk);
	releaseSlot(so);
	freeRK2(e.reg, e.key);
	resultFromRK(e, rk);
}

CompoundTarget CodeEmitter::beginCompound(ExpDesc& e)
{
	CompoundTarget c;
	if (e.k == E_LOCAL)
		return c;
	if (e.k == E_OUTER)
		error("free variables cannot be modified");
	if (e.k == E_FIELD)
		c.slot = guardSlot(e);
	// The current value is read into a temporary before the right-hand side is evaluated.
	c.temp = reserve(1);
	if (e.k == E_ENV)
		emit(OP_GETENV, c.temp, e.key);
	else
		emit(OP_GET, c.temp, e.reg, e.key);
	return c;
}

void CodeEmitter::finishCompound(ExpDesc& e, CompoundTarget& c, int tok, ExpDesc& rhs)
{
	int arith = binaryOpcode(tok);
	int rk = toRK(rhs);
	if (e.k == E_LOCAL)
	{
		emit(arith, e.reg, e.reg, rk);
		freeReg(rk);
		fs->localWrites++;
		return;
	}
	int t = c.temp;
	// For `t.x += 2`: GET into temp, ADD temp, temp, K(2), SET back, then a MOVE out of temp as
	// the result.
	emit(arith, t, t, rk);
	freeReg(rk);
	if (e.k == E_ENV)
	{
		emit(OP_SETENV, 0, t, e.key);
	}
	else
	{
		settleSlot(c.slot);
		emit(OP_SET, c.slot.obj, c.slot.key, t);
	}
	freeReg(t);
	if (e.k == E_FIELD)
	{
		releaseSlot(c.slot);
		freeRK2(e.reg, e.key);
	}
	resultFromReg(e, t);
}

void CodeEmitter::postIncrement(ExpDesc& e, int delta)
{
	// The delta is pooled as an integer constant and added with OP_ADD.
	int kone = constIndex(Value::integer(delta)) | RK_CONST;
	if (e.k == E_LOCAL)
	{
		// The old value is copied to t before the local is changed in place, and t becomes the
		// expression.
		int t = reserve(1);
		emit(OP_MOVE, t, e.reg);
		emit(OP_ADD, e.reg, e.reg, kone);
		fs->localWrites++;
		registerExp(e, t);
		return;
	}
	if (e.k == E_OUTER)
		error("free variables cannot be modified");
	// t keeps the old value and t + 1 the new one that is stored back; the result is copied from
	// t.
	int t = reserve(2);
	if (e.k == E_ENV)
		emit(OP_GETENV, t, e.key);
	else
		emit(OP_GET, t, e.reg, e.key);
	emit(OP_ADD, t + 1, t, kone);
	if (e.k == E_ENV)
		emit(OP_SETENV, 0, t + 1, e.key);
	else
		emit(OP_SET, e.reg, e.key, t + 1);
	freeReg(t + 1);
	freeReg(t);
	if (e.k == E_FIELD)
		freeRK2(e.reg, e.key);
	resultFromReg(e, t);
}

// ---- operators ---------------------------------------------------------------------------------

// Folds integer and float arithmetic on two constants.
bool CodeEmitter::foldConstants(int op, ExpDesc& a, const ExpDesc& b)
{
	if (!((a.k == E_INT || a.k == E_FLOAT) && (b.k == E_INT || b.k == E_FLOAT)))
		return false;
	a.fromConstant = false;
	if (a.k == E_INT && b.k == E_INT)
	{
		// Integer folding is done in 32-bit unsigned arithmetic, so overflow wraps modulo 2^32.
		// Division, modulo, shifts and comparisons are never folded.
		uint32_t x = (uint32_t)a.ival, y = (uint32_t)b.ival;
		switch (op)
		{
		case OP_ADD:
			a.ival = (TsqInteger)(x + y);
			return true;
		case OP_SUB:
			a.ival = (TsqInteger)(x - y);
			return true;
		case OP_MUL:
			a.ival = (TsqInteger)(x * y);
			return true;
		case OP_BAND:
			a.ival = (TsqInteger)(x & y);
			return true;
		case OP_BOR:
			a.ival = (TsqInteger)(x | y);
			return true;
		case OP_BXOR:
			a.ival = (TsqInteger)(x ^ y);
			return true;
		default:
			return false;
		}
	}
	// Mixed or float constants fold only for +, - and *, and the result is always a float: 1 + 2.5
	// gives 3.5.
	if (op != OP_ADD && op != OP_SUB && op != OP_MUL)
		return false;
	TsqFloat x = a.k == E_INT ? (TsqFloat)a.ival : a.fval;
	TsqFloat y = b.k == E_INT ? (TsqFloat)b.ival : b.fval;
	a.k = E_FLOAT;
	a.fval = op == OP_ADD ? x + y : op == OP_SUB ? x - y : x * y;
	return true;
}

// A local as left operand is used in place unless the right operand assigns a local, in
// which case the left value is copied first so that operands are read left to right.
InfixOperand CodeEmitter::infixLeft(ExpDesc& e)
{
	InfixOperand left;
	if (e.isConstant())
	{
		// Constants are deferred so that infix can try folding them with the right operand.
		left.deferred = true;
	}
	else if (e.k == E_LOCAL || (e.k == E_REG && e.reg > 0 && e.reg < nactive()))
	{
		left.local = true;
		left.rk = e.reg;
		// saved is reserved while the right operand has not been evaluated yet, and pc is noted so
		// that a MOVE can be inserted there later.
		left.saved = reserve(1);
		left.writes = fs->localWrites;
		left.start = pc();
	}
	else
	{
		left.rk = toRK(e);
	}
	return left;
}

void CodeEmitter::infix(int tok, ExpDesc& e, InfixOperand& left, ExpDesc& rhs)
{
	int opc = binaryOpcode(tok);
	if (left.deferred)
	{
		// A constant left operand emits no code, so evaluating both sides here still keeps
		// left-to-right order.
		if (foldConstants(opc, e, rhs))
			return;
		int rk1 = toRK(e);
		int rk2 = toRK(rhs);
		freeRK2(rk1, rk2);
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(opc, 0, rk1, rk2);
		return;
	}
	if (left.local)
	{
		int rk2 = toRK(rhs);
		int rk1 = left.rk;
		// If the right operand wrote a local, as in `x + (x = 3)`, the MOVE copies x into saved
		// before the right-hand code, so the old x is used.
		if (fs->localWrites != left.writes)
		{
			insertMove(left.start, left.saved, left.rk);
			rk1 = left.saved;
		}
		// saved was reserved before anything in rk2, so rk2 is freed first.
		freeReg(rk2);
		freeReg(left.saved);
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(opc, 0, rk1, rk2);
		return;
	}
	int rk2 = toRK(rhs);
	freeRK2(left.rk, rk2);
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(opc, 0, left.rk, rk2);
}

int CodeEmitter::logicalLeft(ExpDesc& e, bool isAnd)
{
	// The register is freed at once so that the right operand lands in the same one. In `a && b`,
	// the JZ skips b and leaves a's value there.
	int r = toNextReg(e);
	freeReg(r);
	return emitJump(isAnd ? OP_JZ : OP_JNZ, r);
}

void CodeEmitter::logicalRight(ExpDesc& e, int jump, ExpDesc& rhs)
{
	// The shared register is read back from the jump's A operand.
	int r = code(jump).a;
	int r2 = toNextReg(rhs);
	if (r2 != r)
		error("internal error: logical register");
	patchHere(jump);
	registerExp(e, r);
}

void CodeEmitter::prefix(int tok, ExpDesc& e)
{
	int opc;
	switch (tok)
	{
	case '-':
		// Literal negation is folded, the integer case in 32-bit unsigned arithmetic.
		if (e.k == E_INT)
		{
			e.ival = (TsqInteger)(0u - (uint32_t)e.ival);
			return;
		}
		if (e.k == E_FLOAT)
		{
			e.fval = -e.fval;
			return;
		}
		opc = OP_NEG;
		break;
	case '!':
		opc = OP_NOT;
		break;
	case '~':
		opc = OP_BNOT;
		break;
	case TK_TYPEOF:
		opc = OP_TYPEOF;
		break;
	case TK_CLONE:
		opc = OP_CLONE;
		break;
	// Any other token becomes OP_RESUME.
	default:
		opc = OP_RESUME;
		break;
	}
	int r = toAnyReg(e);
	freeExp(e);
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(opc, 0, r);
}

void CodeEmitter::deleteSlot(ExpDesc& e)
{
	int pcd;
	if (e.k == E_ENV)
	{
		// A global delete uses B 0 with the name tagged as a constant key.
		pcd = emit(OP_DELETE, 0, 0, e.key | RK_CONST);
	}
	else
	{
		// Operands are freed before the instruction so that its result may reuse their registers.
		freeRK2(e.reg, e.key);
		pcd = emit(OP_DELETE, 0, e.reg, e.key);
	}
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = pcd;
}

void CodeEmitter::parentOf(ExpDesc& e)
{
	int r = toAnyReg(e);
	freeExp(e);
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_PARENT, 0, r);
}

// Reserves two registers, the callee at f and `this` at f + 1, with arguments following from f +
// 2. A field call fills both with OP_PREPCALL; otherwise `this` is copied from register 0.
int CodeEmitter::callOpen(ExpDesc& e)
{
	int f;
	if (e.k == E_FIELD)
	{
		freeRK2(e.reg, e.key);
		f = reserve(2);
		emit(OP_PREPCALL, f, e.reg, e.key);
	}
	else if (e.k == E_ENV)
	{
		f = reserve(2);
		emit(OP_GETENV, f, e.key);
		emit(OP_MOVE, f + 1, 0);
	}
	else
	{
		f = toNextReg(e);
		reserve(1);
		emit(OP_MOVE, f + 1, 0);
	}
	return f;
}

void CodeEmitter::callClose(ExpDesc& e, int f, int nargs)
{
	// Resetting freereg to f frees the callee, `this` and every argument at once.
	fs->freereg = f;
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_CALL, 0, f, nargs);
}

void CodeEmitter::vargc(ExpDesc& e)
{
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_VARGC, 0);
}

void CodeEmitter::vargv(ExpDesc& e, ExpDesc& index)
{
	int rk = toRK(index);
	freeReg(rk);
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_GETVARGV, 0, rk);
}

void CodeEmitter::delegate(ExpDesc& e, int delegateReg, ExpDesc& target)
{
	// The target is freed before delegateReg, the reverse of their allocation.
	int rt = toNextReg(target);
	freeReg(rt);
	freeReg(delegateReg);
	e = ExpDesc();
	e.k = E_RELOC;
	e.pc = emit(OP_DELEGATE, 0, delegateReg, rt);
}

int CodeEmitter::arrayOpen(int& newPc)
{
	int r = reserve(1);
	// B of OP_NEWARRAY is filled in by arrayClose once the item count is known.
	newPc = emit(OP_NEWARRAY, r, 0);
	return r;
}

void CodeEmitter::arrayItem(int array, ExpDesc& v)
{
	int rk = toRK(v);
	emit(OP_APPEND, array, rk);
	freeReg(rk);
}

void CodeEmitter::arrayClose(ExpDesc& e, int array, int newPc, int n)
{
	// The count is clamped to fit the 16-bit B operand.
	code(newPc).b = (uint16_t)std::min(n, 0xFFFF);
	registerExp(e, array);
}

int CodeEmitter::newTable()
{
	int r = reserve(1);
	emit(OP_NEWTABLE, r);
	return r;
}

int CodeEmitter::classOpen()
{
	// Reserving the class register first places base and attribute values above it.
	return reserve(1);
}

void CodeEmitter::classCreate(int cls, int base, int attrs)
{
	// Absent base or attributes are passed as NO_REG; freereg then drops back just past the class
	// register.
	emit(OP_NEWCLASS, cls, base < 0 ? NO_REG : base, attrs < 0 ? NO_REG : attrs);
	fs->freereg = cls + 1;
}

void CodeEmitter::classMember(int cls, int k, bool hasAttrs, bool isStatic)
{
	// Member operands are read from registers starting at k, and the one at k + 2 is set to null
	// when no attributes were given.
	if (!hasAttrs)
		emit(OP_LOADNULL, k + 2, 1);
	emit(OP_NEWMEMBER, cls, k, 0, isStatic ? 1 : 0);
	fs->freereg = cls + 1;
}

} // namespace tsq
