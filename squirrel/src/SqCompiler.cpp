// Recursive-descent compiler emitting register code.
//
// Expressions are described by an ExpDesc that delays materialisation: a
// local is used in place, a constant becomes an RK operand, a slot access is
// only emitted when its value is needed, and instructions whose target is
// still open (E_RELOC) get the register of whoever consumes them. Temporary
// registers are allocated and freed in stack order above the active locals.
#include "SqCompiler.h"
#include "SqLexer.h"
#include "SqOpcodes.h"
#include "SqVM.h"

#include <algorithm>
#include <memory>

namespace tsq {

namespace {

const int MAX_NESTING = 200;

enum ExpKind {
	E_VOID,
	E_NULL, E_TRUE, E_FALSE, E_INT, E_FLOAT, E_STR,  // constants
	E_LOCAL,    // value in local register `reg` (assignable)
	E_REG,      // value in register `reg` (temporary, or `this`)
	E_RELOC,    // instruction at `pc` computes the value; its target is open
	E_FIELD,    // R[reg][RK key]
	E_ENV,      // bare name K[key] on this / root
	E_OUTER,    // free variable `reg`
};

struct ExpDesc {
	ExpKind k = E_VOID;
	int reg = 0;
	int key = 0;      // RK of the key for E_FIELD, constant index for E_ENV
	int pc = -1;
	TsqInteger ival = 0;
	TsqFloat fval = 0;
	String* sval = nullptr;
	bool droppable = false;  // E_RELOC that only copies a value (assignment result)
};

struct LocalVar {
	String* name;
	int reg;
	int infoIndex;
};

struct LoopInfo {
	std::vector<int> breaks;
	std::vector<int> continues;
	int ntraps;
	bool isSwitch;
};

struct FuncState {
	FuncState* parent = nullptr;
	FuncProto* p = nullptr;
	std::vector<LocalVar> actives;
	int freereg = 0;
	int ntraps = 0;
	std::vector<LoopInfo> loops;
	std::vector<std::pair<Value, int>> constCache;
	int lastTarget = -1;  // pc of the last jump target (blocks peephole changes)
	int localWrites = 0;  // assignments to locals so far (see binary())
};

class Compiler {
public:
	Compiler(TsqVM* v, TsqLexReadFn readfn, void* up, const char* source)
		: lex(readfn, up), ss(v->ss), sourceName(v->ss->intern(source ? source : "unnamedbuffer"))
	{
	}

	FuncProto* compile()
	{
		FuncState fs;
		openFunction(fs, nullptr);
		fs.p->name = ss->intern("main");
		fs.p->source = sourceName;
		addLocal(ss->thisName);
		lex.next();
		while (lex.tok != TK_EOF) {
			statement();
			endOfStatement(true);
		}
		emitReturnNull();
		closeFunction();
		return fs.p;
	}

	Lexer lex;

private:
	SharedState* ss;
	String* sourceName;
	FuncState* fs = nullptr;
	int depth = 0;
	int lastLine = 1;

	struct DepthGuard {
		Compiler* c;
		explicit DepthGuard(Compiler* c) : c(c)
		{
			if (++c->depth > MAX_NESTING)
				c->lex.error("expression or statement nested too deeply");
		}
		~DepthGuard() { --c->depth; }
	};

	// ---- errors and tokens -------------------------------------------------

	[[noreturn]] void error(const std::string& msg) { lex.error(msg); }

	void next()
	{
		lastLine = lex.tokLine;
		lex.next();
	}

	void expect(int tok)
	{
		if (lex.tok != tok) {
			if (tok == TK_IDENTIFIER)
				error("expected 'IDENTIFIER'");
			error(std::string("expected '") + Lexer::tokenText(tok) + "'");
		}
		next();
	}

	String* expectIdentifier()
	{
		if (lex.tok != TK_IDENTIFIER && lex.tok != TK_CONSTRUCTOR)
			error("expected 'IDENTIFIER'");
		String* s = lex.tok == TK_CONSTRUCTOR ? ss->constructorName : ss->intern(lex.sval.data(), lex.sval.size());
		next();
		return s;
	}

	void endOfStatement(bool allowCase)
	{
		if (lex.tok == ';') {
			next();
			return;
		}
		if (lex.tok == '}' || lex.tok == TK_EOF || lex.newlineBefore || lex.prevTok == '}' || lex.prevTok == ';')
			return;
		if (allowCase && (lex.tok == TK_CASE || lex.tok == TK_DEFAULT))
			return;
		error("end of statement expected (; or lf)");
	}

	// ---- function state ----------------------------------------------------

	void openFunction(FuncState& nfs, FuncState* parent)
	{
		nfs.parent = parent;
		nfs.p = ss->track(new FuncProto());
		nfs.p->source = sourceName;
		fs = &nfs;
	}

	void closeFunction()
	{
		for (LocalVar& l : fs->actives)
			fs->p->locals[l.infoIndex].endpc = (int)fs->p->code.size();
		fs->p->ic.resize(fs->p->code.size());
		fs = fs->parent;
	}

	int pc() const { return (int)fs->p->code.size(); }

	int emit(uint8_t op, int a, int b = 0, int c = 0, uint8_t flags = 0)
	{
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

	int emitX(uint8_t op, int a, int32_t sbx, uint8_t flags = 0)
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

	Instr& code(int at) { return fs->p->code[at]; }

	int emitJump(uint8_t op = OP_JMP, int a = 0) { return emitX(op, a, 0); }

	void patchTo(int jumpPc, int targetPc) { code(jumpPc).sbx = targetPc - (jumpPc + 1); }

	int label()
	{
		fs->lastTarget = pc();
		return pc();
	}

	void patchHere(int jumpPc)
	{
		patchTo(jumpPc, label());
	}

	void emitReturnNull() { emit(OP_RETURN, 0, 0, 0, 0); }

	int reserve(int n)
	{
		int r = fs->freereg;
		fs->freereg += n;
		if (fs->freereg > MAX_REGS)
			error("too many local variables or temporaries");
		if (fs->freereg > fs->p->stacksize)
			fs->p->stacksize = fs->freereg;
		return r;
	}

	int nactive() const { return (int)fs->actives.size() ? fs->actives.back().reg + 1 : 0; }

	void freeReg(int r)
	{
		if ((r & RK_CONST) || r == NO_REG)
			return;
		if (r >= nactive()) {
			--fs->freereg;
		}
	}

	void addLocal(String* name)
	{
		int r = reserve(1);
		LocalVarInfo info{name, r, pc(), -1};
		fs->p->locals.push_back(info);
		fs->actives.push_back(LocalVar{name, r, (int)fs->p->locals.size() - 1});
	}

	// Declares a local in a register reserved earlier (its value is ready).
	void activateLocal(String* name, int reg)
	{
		LocalVarInfo info{name, reg, pc(), -1};
		fs->p->locals.push_back(info);
		fs->actives.push_back(LocalVar{name, reg, (int)fs->p->locals.size() - 1});
	}

	int blockStart() { return (int)fs->actives.size(); }

	void blockEnd(int level)
	{
		while ((int)fs->actives.size() > level) {
			fs->p->locals[fs->actives.back().infoIndex].endpc = pc();
			fs->actives.pop_back();
		}
		fs->freereg = nactive();
	}

	int findLocal(String* name)
	{
		for (int i = (int)fs->actives.size() - 1; i >= 0; --i)
			if (fs->actives[i].name == name)
				return fs->actives[i].reg;
		return -1;
	}

	int findOuter(FuncState* f, String* name)
	{
		for (size_t i = 0; i < f->p->outers.size(); ++i)
			if (f->p->outers[i].name == name)
				return (int)i;
		return -1;
	}

	int constIndex(const Value& v)
	{
		for (auto& kv : fs->constCache)
			if (kv.first.rawEquals(v))
				return kv.second;
		std::vector<Value>& k = fs->p->consts;
		if (k.size() >= MAX_CONSTS)
			error("too many literals in one function");
		k.push_back(v);
		int idx = (int)k.size() - 1;
		if (fs->constCache.size() < 4096)
			fs->constCache.push_back({v, idx});
		else {
			for (size_t i = 0; i + 1 < k.size(); ++i)
				if (k[i].rawEquals(v)) {
					k.pop_back();
					return (int)i;
				}
		}
		return idx;
	}

	int stringConst(String* s) { return constIndex(Value::object(TSQ_STRING, s)); }

	// ---- expression materialisation -------------------------------------

	static bool isConst(const ExpDesc& e) { return e.k >= E_NULL && e.k <= E_STR; }

	Value constValue(const ExpDesc& e)
	{
		switch (e.k) {
		case E_NULL: return Value();
		case E_TRUE: return Value::boolean(true);
		case E_FALSE: return Value::boolean(false);
		case E_INT: return Value::integer(e.ival);
		case E_FLOAT: return Value::number(e.fval);
		default: return Value::object(TSQ_STRING, e.sval);
		}
	}

	void discharge(ExpDesc& e)
	{
		switch (e.k) {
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

	void toReg(ExpDesc& e, int r)
	{
		discharge(e);
		switch (e.k) {
		case E_NULL: emit(OP_LOADNULL, r, 1); break;
		case E_TRUE: emit(OP_LOADBOOL, r, 1); break;
		case E_FALSE: emit(OP_LOADBOOL, r, 0); break;
		case E_INT: emitX(OP_LOADINT, r, e.ival); break;
		case E_FLOAT: {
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
		case E_STR: emit(OP_LOADK, r, stringConst(e.sval)); break;
		case E_RELOC: code(e.pc).a = (uint16_t)r; break;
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

	void freeExp(ExpDesc& e)
	{
		if (e.k == E_REG)
			freeReg(e.reg);
	}

	int toNextReg(ExpDesc& e)
	{
		discharge(e);
		freeExp(e);
		int r = reserve(1);
		toReg(e, r);
		return r;
	}

	int toAnyReg(ExpDesc& e)
	{
		discharge(e);
		if (e.k == E_LOCAL || e.k == E_REG)
			return e.reg;
		return toNextReg(e);
	}

	int toRK(ExpDesc& e)
	{
		if (isConst(e))
			return constIndex(constValue(e)) | RK_CONST;
		return toAnyReg(e);
	}

	// Evaluates an expression whose value is not used.
	void discardExp(ExpDesc& e, int base = -1)
	{
		discharge(e);
		if (e.k == E_RELOC) {
			if (e.droppable && e.pc == pc() - 1 && fs->lastTarget != pc()) {
				fs->p->code.pop_back();
				fs->p->lines.pop_back();
			} else {
				toNextReg(e);
			}
		}
		fs->freereg = base < 0 ? nactive() : base;
	}

	// Frees two RK operands in reverse allocation order.
	void freeRK2(int a, int b)
	{
		if (!(a & RK_CONST) && !(b & RK_CONST) && a > b) {
			freeReg(a);
			freeReg(b);
		} else {
			freeReg(b);
			freeReg(a);
		}
	}

	// An assignment's value, copied out of register `r` that is about to be freed.
	void resultFromReg(ExpDesc& e, int r)
	{
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(OP_MOVE, 0, r);
		e.droppable = true;
	}

	void resultFromRK(ExpDesc& e, int rk)
	{
		if (rk & RK_CONST) {
			Value k = fs->p->consts[rk & ~RK_CONST];
			e = ExpDesc();
			switch (k.type) {
			case TSQ_NULL: e.k = E_NULL; break;
			case TSQ_BOOL: e.k = k.i ? E_TRUE : E_FALSE; break;
			case TSQ_INTEGER: e.k = E_INT; e.ival = k.i; break;
			case TSQ_FLOAT: e.k = E_FLOAT; e.fval = k.f; break;
			default: e.k = E_STR; e.sval = k.s; break;
			}
		} else {
			resultFromReg(e, rk);
		}
	}

	// ---- statements --------------------------------------------------------

	void statements()
	{
		while (lex.tok != '}' && lex.tok != TK_EOF && lex.tok != TK_CASE && lex.tok != TK_DEFAULT) {
			statement();
			endOfStatement(true);
		}
	}

	void block()
	{
		expect('{');
		int level = blockStart();
		statements();
		expect('}');
		blockEnd(level);
	}

	// A statement in its own scope (loop bodies, branches).
	void scopedStatement()
	{
		int level = blockStart();
		statement();
		blockEnd(level);
	}

	void statement()
	{
		DepthGuard guard(this);
		fs->freereg = nactive();
		if (ss->debugInfo)
			emitX(OP_LINE, 0, lex.tokLine);
		switch (lex.tok) {
		case ';': next(); return;
		case '{': block(); return;
		case TK_IF: ifStatement(); return;
		case TK_WHILE: whileStatement(); return;
		case TK_DO: doWhileStatement(); return;
		case TK_FOR: forStatement(); return;
		case TK_FOREACH: foreachStatement(); return;
		case TK_SWITCH: switchStatement(); return;
		case TK_LOCAL: localStatement(); return;
		case TK_RETURN: case TK_YIELD: returnStatement(); return;
		case TK_BREAK: breakContinue(true); return;
		case TK_CONTINUE: breakContinue(false); return;
		case TK_FUNCTION: functionStatement(); return;
		case TK_CLASS: classStatement(); return;
		case TK_ENUM: enumStatement(); return;
		case TK_CONST: constStatement(); return;
		case TK_TRY: tryStatement(); return;
		case TK_THROW: {
			next();
			ExpDesc e;
			commaExpr(e);
			int r = toAnyReg(e);
			emit(OP_THROW, r);
			freeExp(e);
			return;
		}
		default: {
			ExpDesc e;
			commaExpr(e);
			discardExp(e);
			return;
		}
		}
	}

	// Compiles a condition and returns the jump taken when it is false.
	int condJumpFalse()
	{
		ExpDesc e;
		commaExpr(e);
		return jumpIfFalse(e);
	}

	int jumpIfFalse(ExpDesc& e)
	{
		if (e.k == E_RELOC && e.pc == pc() - 1 && fs->lastTarget != pc()) {
			Instr& i = code(e.pc);
			int fused = -1;
			switch (i.op) {
			case OP_LT: fused = OP_JLT; break;
			case OP_LE: fused = OP_JLE; break;
			case OP_GT: fused = OP_JGT; break;
			case OP_GE: fused = OP_JGE; break;
			case OP_EQ: fused = OP_JEQ; break;
			case OP_NE: fused = OP_JNE; break;
			default: break;
			}
			if (fused >= 0) {
				i.op = (uint8_t)fused;
				return emitJump();
			}
		}
		int r = toAnyReg(e);
		freeExp(e);
		return emitJump(OP_JZ, r);
	}

	void ifStatement()
	{
		next();
		expect('(');
		int jf = condJumpFalse();
		expect(')');
		fs->freereg = nactive();
		scopedStatement();
		// `if (a) f(); else g()`: a ';' or newline may precede the else
		if (lex.tok == ';') {
			// peek: only consume when an else follows; otherwise leave it for the caller
			next();
			if (lex.tok != TK_ELSE) {
				patchHere(jf);
				return;
			}
		}
		if (lex.tok == TK_ELSE) {
			int jend = emitJump();
			patchHere(jf);
			next();
			scopedStatement();
			patchHere(jend);
		} else {
			patchHere(jf);
		}
	}

	void beginLoop(bool isSwitch = false)
	{
		fs->loops.push_back(LoopInfo{{}, {}, fs->ntraps, isSwitch});
	}

	void endLoop(int continueTarget, int breakTarget)
	{
		LoopInfo& l = fs->loops.back();
		for (int j : l.continues)
			patchTo(j, continueTarget);
		for (int j : l.breaks)
			patchTo(j, breakTarget);
		fs->loops.pop_back();
	}

	void whileStatement()
	{
		next();
		int start = label();
		expect('(');
		int jf = condJumpFalse();
		expect(')');
		fs->freereg = nactive();
		beginLoop();
		scopedStatement();
		int back = emitJump();
		patchTo(back, start);
		int end = label();
		patchTo(jf, end);
		endLoop(start, end);
	}

	void doWhileStatement()
	{
		next();
		int start = label();
		beginLoop();
		scopedStatement();
		if (lex.tok == ';')
			next();
		expect(TK_WHILE);
		int cond = label();
		expect('(');
		ExpDesc e;
		commaExpr(e);
		int r = toAnyReg(e);
		freeExp(e);
		int j = emitJump(OP_JNZ, r);
		patchTo(j, start);
		expect(')');
		endLoop(cond, label());
	}

	void forStatement()
	{
		next();
		int level = blockStart();
		expect('(');
		if (lex.tok == TK_LOCAL) {
			localStatement();
		} else if (lex.tok != ';') {
			ExpDesc e;
			commaExpr(e);
			discardExp(e);
		}
		expect(';');
		int start = label();
		int jf = -1;
		if (lex.tok != ';')
			jf = condJumpFalse();
		fs->freereg = nactive();
		expect(';');
		// the step expression is compiled after the body: collect its code apart
		std::vector<Instr> stepCode;
		std::vector<int> stepLines;
		int stepStart = pc();
		if (lex.tok != ')') {
			ExpDesc e;
			commaExpr(e);
			discardExp(e);
		}
		stepCode.assign(fs->p->code.begin() + stepStart, fs->p->code.end());
		stepLines.assign(fs->p->lines.begin() + stepStart, fs->p->lines.end());
		fs->p->code.resize(stepStart);
		fs->p->lines.resize(stepStart);
		expect(')');
		beginLoop();
		scopedStatement();
		int cont = label();
		for (size_t i = 0; i < stepCode.size(); ++i) {
			fs->p->code.push_back(stepCode[i]);
			fs->p->lines.push_back(stepLines[i]);
		}
		int back = emitJump();
		patchTo(back, start);
		int end = label();
		if (jf >= 0)
			patchTo(jf, end);
		endLoop(cont, end);
		blockEnd(level);
	}

	void foreachStatement()
	{
		next();
		expect('(');
		String* k = expectIdentifier();
		String* v = nullptr;
		if (lex.tok == ',') {
			next();
			v = expectIdentifier();
		} else {
			v = k;
			k = nullptr;
		}
		expect(TK_IN);
		int level = blockStart();
		ExpDesc e;
		expr(e);
		expect(')');
		fs->freereg = nactive();
		int base = reserve(4);
		toReg(e, base);
		emit(OP_LOADNULL, base + 1, 3);
		activateLocal(ss->intern("@container"), base);
		activateLocal(ss->intern("@iterator"), base + 1);
		activateLocal(k ? k : ss->intern("@key"), base + 2);
		activateLocal(v, base + 3);
		int start = label();
		int jdone = emitX(OP_FOREACH, base, 0);
		int jpost = emitX(OP_POSTFOREACH, base, 0);
		beginLoop();
		scopedStatement();
		int back = emitJump();
		patchTo(back, start);
		int end = label();
		patchTo(jdone, end);
		patchTo(jpost, end);
		endLoop(start, end);
		blockEnd(level);
	}

	void switchStatement()
	{
		next();
		expect('(');
		ExpDesc e;
		commaExpr(e);
		expect(')');
		expect('{');
		int level = blockStart();
		fs->freereg = nactive();
		int subj = reserve(1);
		toReg(e, subj);
		activateLocal(ss->intern("@switch"), subj);
		beginLoop(true);
		int pendingTest = -1;      // jump to the next case test
		int pendingBody = -1;      // fall-through jump into the next body
		while (lex.tok == TK_CASE) {
			next();
			if (pendingTest >= 0)
				patchHere(pendingTest);
			ExpDesc c;
			expr(c);
			int rk = toRK(c);
			freeReg(rk);
			int t = reserve(1);
			emit(OP_EQ, t, subj, rk);
			freeReg(t);
			pendingTest = emitJump(OP_JZ, t);
			expect(':');
			if (pendingBody >= 0)
				patchHere(pendingBody);
			int bl = blockStart();
			statements();
			blockEnd(bl);
			pendingBody = emitJump();
		}
		if (pendingTest >= 0)
			patchHere(pendingTest);
		if (pendingBody >= 0)
			patchHere(pendingBody);
		if (lex.tok == TK_DEFAULT) {
			next();
			expect(':');
			int bl = blockStart();
			statements();
			blockEnd(bl);
		}
		expect('}');
		int end = label();
		endLoop(end, end);
		blockEnd(level);
	}

	void breakContinue(bool isBreak)
	{
		next();
		LoopInfo* target = nullptr;
		for (int i = (int)fs->loops.size() - 1; i >= 0 && !target; --i)
			if (isBreak || !fs->loops[i].isSwitch)
				target = &fs->loops[i];
		if (!target)
			error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
		int pop = fs->ntraps - target->ntraps;
		if (pop > 0)
			emit(OP_POPTRAP, pop);
		int j = emitJump();
		if (isBreak)
			target->breaks.push_back(j);
		else
			target->continues.push_back(j);
	}

	void localStatement()
	{
		next();
		if (lex.tok == TK_FUNCTION) {
			// local function name(...) {...}
			next();
			String* name = expectIdentifier();
			int r = reserve(1);
			activateLocal(name, r);
			ExpDesc f;
			functionBody(f, name, false);
			toReg(f, r);
			fs->freereg = nactive();
			return;
		}
		for (;;) {
			String* name = expectIdentifier();
			if (lex.tok == '=') {
				next();
				ExpDesc e;
				expr(e);
				int r = toNextReg(e);
				if (r != nactive())
					error("internal error: local register");
				activateLocal(name, r);
			} else {
				int r = reserve(1);
				emit(OP_LOADNULL, r, 1);
				activateLocal(name, r);
			}
			fs->freereg = nactive();
			if (lex.tok != ',')
				break;
			next();
		}
	}

	bool atStatementEnd()
	{
		return lex.tok == ';' || lex.tok == '}' || lex.tok == TK_EOF || lex.newlineBefore || lex.tok == TK_CASE ||
			lex.tok == TK_DEFAULT;
	}

	void returnStatement()
	{
		bool isYield = lex.tok == TK_YIELD;
		next();
		if (isYield)
			fs->p->generator = true;
		if (atStatementEnd()) {
			emit(isYield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
			return;
		}
		ExpDesc e;
		commaExpr(e);
		if (!isYield && e.k == E_RELOC && e.pc == pc() - 1 && code(e.pc).op == OP_CALL && fs->ntraps == 0 &&
			!fs->p->generator) {
			// tail call: the frame is reused; it is undone later if the function turns out to be a generator
			code(e.pc).op = OP_TAILCALL;
			code(e.pc).a = 0;
			emit(OP_RETURN, code(e.pc).b, 0, 0, 1);
			return;
		}
		int r = toAnyReg(e);
		emit(isYield ? OP_YIELD : OP_RETURN, r, 0, 0, 1);
		freeExp(e);
	}

	void functionStatement()
	{
		next();
		ExpDesc obj;
		obj.k = E_REG;
		obj.reg = 0;
		String* name = expectIdentifier();
		bool first = true;
		while (lex.tok == TK_DOUBLE_COLON) {
			next();
			if (first) {
				obj = ExpDesc();
				obj.k = E_ENV;
				obj.key = stringConst(name);
				first = false;
			} else {
				ExpDesc k;
				k.k = E_STR;
				k.sval = name;
				int objr = toAnyReg(obj);
				int key = toRK(k);
				obj = ExpDesc();
				obj.k = E_FIELD;
				obj.reg = objr;
				obj.key = key;
			}
			name = expectIdentifier();
		}
		int objr = toAnyReg(obj);
		int key = stringConst(name) | RK_CONST;
		ExpDesc f;
		functionBody(f, name, false);
		int val = toAnyReg(f);
		emit(OP_NEWSLOT, objr, key, val);
		fs->freereg = nactive();
	}

	// Parses a class path up to the last component; returns the object
	// register and the key of the slot to create.
	void classStatement()
	{
		next();
		ExpDesc target;
		if (lex.tok == TK_DOUBLE_COLON) {
			next();
			int r = reserve(1);
			emit(OP_LOADROOT, r);
			target.k = E_FIELD;
			target.reg = r;
			target.key = stringConst(expectIdentifier()) | RK_CONST;
		} else {
			String* name = expectIdentifier();
			int l = findLocal(name);
			if (l >= 0) {
				target.k = E_LOCAL;
				target.reg = l;
			} else {
				target.k = E_FIELD;
				target.reg = 0;
				target.key = stringConst(name) | RK_CONST;
			}
		}
		while (lex.tok == '.' || lex.tok == '[') {
			int r = toAnyReg(target);
			ExpDesc k;
			if (lex.tok == '.') {
				next();
				k.k = E_STR;
				k.sval = expectIdentifier();
			} else {
				next();
				commaExpr(k);
				expect(']');
			}
			int key = toRK(k);
			target = ExpDesc();
			target.k = E_FIELD;
			target.reg = r;
			target.key = key;
		}
		if (target.k == E_LOCAL)
			error("cannot create a class in a local with the syntax(class <local>)");
		if (target.k != E_FIELD)
			error("invalid class name");
		ExpDesc cls;
		classBody(cls);
		int val = toAnyReg(cls);
		emit(OP_NEWSLOT, target.reg, target.key, val);
		fs->freereg = nactive();
	}

	Value scalarConstant()
	{
		bool neg = false;
		if (lex.tok == '-') {
			neg = true;
			next();
		}
		Value v;
		switch (lex.tok) {
		case TK_INTEGER: v = Value::integer(neg ? (TsqInteger)(0u - (uint32_t)lex.ival) : lex.ival); break;
		case TK_FLOAT: v = Value::number(neg ? -lex.fval : lex.fval); break;
		case TK_STRING_LITERAL:
			if (neg)
				error("scalar expected : integer,float or string");
			v = Value::object(TSQ_STRING, ss->intern(lex.sval.data(), lex.sval.size()));
			break;
		case TK_TRUE: case TK_FALSE:
			if (neg)
				error("scalar expected : integer,float or string");
			v = Value::boolean(lex.tok == TK_TRUE);
			break;
		default:
			error("scalar expected : integer,float or string");
		}
		next();
		return v;
	}

	void constStatement()
	{
		next();
		String* name = expectIdentifier();
		expect('=');
		Value v = scalarConstant();
		ss->consts->set(Value::object(TSQ_STRING, name), v);
	}

	void enumStatement()
	{
		next();
		String* name = expectIdentifier();
		Table* t = ss->newTable();
		// keep the table reachable while it is built: it lives in the const table
		ss->consts->set(Value::object(TSQ_STRING, name), Value::object(TSQ_TABLE, t));
		expect('{');
		TsqInteger auto_ = 0;
		while (lex.tok != '}') {
			String* key = expectIdentifier();
			Value v;
			if (lex.tok == '=') {
				next();
				v = scalarConstant();
			} else {
				v = Value::integer(auto_++);
			}
			t->set(Value::object(TSQ_STRING, key), v);
			if (lex.tok == ',')
				next();
		}
		next();
	}

	void tryStatement()
	{
		next();
		int trapReg = fs->freereg;
		int trap = emitX(OP_PUSHTRAP, trapReg, 0);
		fs->ntraps++;
		scopedStatement();
		fs->ntraps--;
		emit(OP_POPTRAP, 1);
		int jend = emitJump();
		patchHere(trap);
		expect(TK_CATCH);
		expect('(');
		String* name = expectIdentifier();
		expect(')');
		int level = blockStart();
		int r = reserve(1);
		if (r != trapReg)
			error("internal error: catch register");
		activateLocal(name, r);
		statement();
		blockEnd(level);
		patchHere(jend);
	}

	// ---- expressions ---------------------------------------------------------

	void commaExpr(ExpDesc& e)
	{
		int base = fs->freereg;
		expr(e);
		while (lex.tok == ',') {
			next();
			discardExp(e, base);
			e = ExpDesc();
			expr(e);
		}
	}

	void checkAssignable(const ExpDesc& e, bool newslot)
	{
		switch (e.k) {
		case E_LOCAL:
			if (newslot)
				error("can't 'create' a local slot");
			return;
		case E_OUTER:
			error("free variables cannot be modified");
		case E_FIELD:
		case E_ENV:
			return;
		default:
			error("can't assign expression");
		}
	}

	void expr(ExpDesc& e)
	{
		DepthGuard guard(this);
		binary(e, 3);
		int op = lex.tok;
		switch (op) {
		case '?': {
			next();
			int jf = jumpIfFalse(e);
			ExpDesc a;
			expr(a);
			int r = toNextReg(a);
			freeReg(r);
			int jend = emitJump();
			expect(':');
			patchHere(jf);
			ExpDesc b;
			expr(b);
			int r2 = toNextReg(b);
			if (r2 != r)
				error("internal error: ternary register");
			patchHere(jend);
			e = ExpDesc();
			e.k = E_REG;
			e.reg = r;
			return;
		}
		case '=':
		case TK_NEWSLOT:
		case TK_PLUSEQ:
		case TK_MINUSEQ:
		case TK_MULEQ:
		case TK_DIVEQ:
		case TK_MODEQ:
			break;
		default:
			return;
		}
		checkAssignable(e, op == TK_NEWSLOT);
		next();
		ExpDesc rhs;
		if (op == '=' || op == TK_NEWSLOT) {
			if (e.k == E_LOCAL) {
				expr(rhs);
				toReg(rhs, e.reg);
				fs->localWrites++;
				return;  // e stays the local
			}
			if (e.k == E_ENV) {
				expr(rhs);
				int rk = toRK(rhs);
				if (op == TK_NEWSLOT)
					emit(OP_NEWSLOT, 0, e.key | RK_CONST, rk);
				else
					emit(OP_SETENV, 0, rk, e.key);
				freeReg(rk);
				resultFromRK(e, rk);
				return;
			}
			// field
			SlotOperands so = guardSlot(e);
			expr(rhs);
			int rk = toRK(rhs);
			settleSlot(so);
			emit(op == TK_NEWSLOT ? OP_NEWSLOT : OP_SET, so.obj, so.key, rk);
			freeReg(rk);
			releaseSlot(so);
			freeRK2(e.reg, e.key);
			resultFromRK(e, rk);
			return;
		}
		int arith = op == TK_PLUSEQ ? OP_ADD : op == TK_MINUSEQ ? OP_SUB : op == TK_MULEQ ? OP_MUL : op == TK_DIVEQ ? OP_DIV : OP_MOD;
		compoundAssign(e, arith, nullptr);
	}

	// lhs op= rhs (rhs parsed here unless `constant` is given, as for ++/--).
	void compoundAssign(ExpDesc& e, int arith, const ExpDesc* constant)
	{
		ExpDesc rhs;
		if (e.k == E_LOCAL) {
			if (constant)
				rhs = *constant;
			else
				expr(rhs);
			int rk = toRK(rhs);
			emit(arith, e.reg, e.reg, rk);
			freeReg(rk);
			fs->localWrites++;
			return;
		}
		if (e.k == E_OUTER)
			error("free variables cannot be modified");
		SlotOperands so;
		if (e.k == E_FIELD)
			so = guardSlot(e);
		int t = reserve(1);
		if (e.k == E_ENV)
			emit(OP_GETENV, t, e.key);
		else
			emit(OP_GET, t, e.reg, e.key);
		if (constant)
			rhs = *constant;
		else
			expr(rhs);
		int rk = toRK(rhs);
		emit(arith, t, t, rk);
		freeReg(rk);
		if (e.k == E_ENV) {
			emit(OP_SETENV, 0, t, e.key);
		} else {
			settleSlot(so);
			emit(OP_SET, so.obj, so.key, t);
		}
		freeReg(t);
		if (e.k == E_FIELD) {
			releaseSlot(so);
			freeRK2(e.reg, e.key);
		}
		resultFromReg(e, t);
	}

	// The object and key of a slot assignment, as registers. When they are
	// locals and the right-hand side assigns a local, copies taken before the
	// right-hand side ran are used, so the slot named on the left is the one set.
	struct SlotOperands {
		int obj = 0, key = 0;
		int start = 0, writes = 0;
		int objCopy = -1, keyCopy = -1;
	};

	SlotOperands guardSlot(const ExpDesc& e)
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

	void insertMove(int at, int to, int from)
	{
		Instr mv;
		mv.op = OP_MOVE;
		mv.flags = 0;
		mv.a = (uint16_t)to;
		mv.b = (uint16_t)from;
		mv.c = 0;
		fs->p->code.insert(fs->p->code.begin() + at, mv);
		fs->p->lines.insert(fs->p->lines.begin() + at, lastLine);
		if (fs->lastTarget >= at)
			fs->lastTarget++;
	}

	void settleSlot(SlotOperands& so)
	{
		if (fs->localWrites == so.writes)
			return;
		if (so.objCopy >= 0) {
			insertMove(so.start, so.objCopy, so.obj);
			so.obj = so.objCopy;
		}
		if (so.keyCopy >= 0) {
			insertMove(so.start, so.keyCopy, so.key);
			so.key = so.keyCopy;
		}
	}

	void releaseSlot(const SlotOperands& so)
	{
		if (so.keyCopy >= 0)
			freeReg(so.keyCopy);
		if (so.objCopy >= 0)
			freeReg(so.objCopy);
	}

	static int binaryPrec(int tok)
	{
		switch (tok) {
		case TK_OR: return 3;
		case TK_AND: case TK_IN: case TK_INSTANCEOF: return 4;
		case '|': return 5;
		case '^': return 6;
		case '&': return 7;
		case TK_EQ: case TK_NE: case '<': case TK_LE: case '>': case TK_GE: case TK_3WAYCMP: return 8;
		case TK_SHIFTL: case TK_SHIFTR: case TK_USHIFTR: return 9;
		case '+': case '-': return 10;
		case '*': case '/': case '%': return 11;
		default: return -1;
		}
	}

	static int binaryOpcode(int tok)
	{
		switch (tok) {
		case TK_IN: return OP_IN;
		case TK_INSTANCEOF: return OP_INSTANCEOF;
		case '|': return OP_BOR;
		case '^': return OP_BXOR;
		case '&': return OP_BAND;
		case TK_EQ: return OP_EQ;
		case TK_NE: return OP_NE;
		case '<': return OP_LT;
		case TK_LE: return OP_LE;
		case '>': return OP_GT;
		case TK_GE: return OP_GE;
		case TK_3WAYCMP: return OP_CMP3;
		case TK_SHIFTL: return OP_SHL;
		case TK_SHIFTR: return OP_SHR;
		case TK_USHIFTR: return OP_USHR;
		case '+': return OP_ADD;
		case '-': return OP_SUB;
		case '*': return OP_MUL;
		case '/': return OP_DIV;
		default: return OP_MOD;
		}
	}

	// Folds integer and float arithmetic on two constants.
	bool foldConstants(int op, ExpDesc& a, const ExpDesc& b)
	{
		if (!((a.k == E_INT || a.k == E_FLOAT) && (b.k == E_INT || b.k == E_FLOAT)))
			return false;
		if (a.k == E_INT && b.k == E_INT) {
			uint32_t x = (uint32_t)a.ival, y = (uint32_t)b.ival;
			switch (op) {
			case OP_ADD: a.ival = (TsqInteger)(x + y); return true;
			case OP_SUB: a.ival = (TsqInteger)(x - y); return true;
			case OP_MUL: a.ival = (TsqInteger)(x * y); return true;
			case OP_BAND: a.ival = (TsqInteger)(x & y); return true;
			case OP_BOR: a.ival = (TsqInteger)(x | y); return true;
			case OP_BXOR: a.ival = (TsqInteger)(x ^ y); return true;
			default: return false;
			}
		}
		if (op != OP_ADD && op != OP_SUB && op != OP_MUL)
			return false;
		TsqFloat x = a.k == E_INT ? (TsqFloat)a.ival : a.fval;
		TsqFloat y = b.k == E_INT ? (TsqFloat)b.ival : b.fval;
		a.k = E_FLOAT;
		a.fval = op == OP_ADD ? x + y : op == OP_SUB ? x - y : x * y;
		return true;
	}

	void binary(ExpDesc& e, int minPrec)
	{
		unary(e);
		for (;;) {
			int op = lex.tok;
			int prec = binaryPrec(op);
			if (prec < minPrec)
				return;
			next();
			if (op == TK_AND || op == TK_OR) {
				int r = toNextReg(e);
				freeReg(r);
				int j = emitJump(op == TK_AND ? OP_JZ : OP_JNZ, r);
				ExpDesc rhs;
				binary(rhs, prec + 1);
				int r2 = toNextReg(rhs);
				if (r2 != r)
					error("internal error: logical register");
				patchHere(j);
				e = ExpDesc();
				e.k = E_REG;
				e.reg = r;
				continue;
			}
			int opc = binaryOpcode(op);
			if (isConst(e)) {
				// keep constants unmaterialised so they can fold
				ExpDesc rhs;
				binary(rhs, prec + 1);
				if (foldConstants(opc, e, rhs))
					continue;
				int rk1 = toRK(e);
				int rk2 = toRK(rhs);
				freeRK2(rk1, rk2);
				e = ExpDesc();
				e.k = E_RELOC;
				e.pc = emit(opc, 0, rk1, rk2);
				continue;
			}
			if (e.k == E_LOCAL || (e.k == E_REG && e.reg > 0 && e.reg < nactive())) {
				localOperand(e, opc, prec);
				continue;
			}
			int rk1 = toRK(e);
			ExpDesc rhs;
			binary(rhs, prec + 1);
			int rk2 = toRK(rhs);
			freeRK2(rk1, rk2);
			e = ExpDesc();
			e.k = E_RELOC;
			e.pc = emit(opc, 0, rk1, rk2);
		}
	}

	// `local op rhs`: the local is used in place unless the right operand
	// assigns a local, in which case the left value is copied first so that
	// operands are read left to right.
	void localOperand(ExpDesc& e, int opc, int prec)
	{
		int local = e.reg;
		int saved = reserve(1);
		int writes = fs->localWrites;
		int start = pc();
		ExpDesc rhs;
		binary(rhs, prec + 1);
		int rk2 = toRK(rhs);
		int rk1 = local;
		if (fs->localWrites != writes) {
			insertMove(start, saved, local);
			rk1 = saved;
		}
		freeReg(rk2);
		freeReg(saved);
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(opc, 0, rk1, rk2);
	}

	void unary(ExpDesc& e)
	{
		DepthGuard guard(this);
		int op = lex.tok;
		int opc = -1;
		switch (op) {
		case '-':
			next();
			unary(e);
			if (e.k == E_INT) {
				e.ival = (TsqInteger)(0u - (uint32_t)e.ival);
				return;
			}
			if (e.k == E_FLOAT) {
				e.fval = -e.fval;
				return;
			}
			opc = OP_NEG;
			break;
		case '!': next(); unary(e); opc = OP_NOT; break;
		case '~': next(); unary(e); opc = OP_BNOT; break;
		case TK_TYPEOF: next(); unary(e); opc = OP_TYPEOF; break;
		case TK_CLONE: next(); unary(e); opc = OP_CLONE; break;
		case TK_RESUME: next(); unary(e); opc = OP_RESUME; break;
		case TK_DELETE: {
			next();
			unary(e);
			if (e.k == E_LOCAL)
				error("cannot delete a local");
			if (e.k == E_OUTER)
				error("cannot delete an outer");
			if (e.k == E_ENV) {
				int pcd = emit(OP_DELETE, 0, 0, e.key | RK_CONST);
				e = ExpDesc();
				e.k = E_RELOC;
				e.pc = pcd;
				return;
			}
			if (e.k != E_FIELD)
				error("can't delete an expression");
			freeRK2(e.reg, e.key);
			int pcd = emit(OP_DELETE, 0, e.reg, e.key);
			e = ExpDesc();
			e.k = E_RELOC;
			e.pc = pcd;
			return;
		}
		case TK_PLUSPLUS:
		case TK_MINUSMINUS: {
			next();
			unary(e);
			checkAssignable(e, false);
			ExpDesc one;
			one.k = E_INT;
			one.ival = op == TK_PLUSPLUS ? 1 : -1;
			compoundAssign(e, OP_ADD, &one);
			return;
		}
		default:
			postfix(e);
			return;
		}
		int r = toAnyReg(e);
		freeExp(e);
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(opc, 0, r);
	}

	void postfix(ExpDesc& e)
	{
		primary(e);
		for (;;) {
			switch (lex.tok) {
			case '.': {
				next();
				if (lex.tok == TK_PARENT) {
					next();
					int r = toAnyReg(e);
					freeExp(e);
					e = ExpDesc();
					e.k = E_RELOC;
					e.pc = emit(OP_PARENT, 0, r);
					break;
				}
				String* name = expectIdentifier();
				int r = toAnyReg(e);
				ExpDesc k;
				k.k = E_STR;
				k.sval = name;
				e = ExpDesc();
				e.k = E_FIELD;
				e.reg = r;
				e.key = toRK(k);
				break;
			}
			case '[': {
				if (lex.newlineBefore)
					return;
				next();
				int r = toAnyReg(e);
				ExpDesc k;
				commaExpr(k);
				expect(']');
				int key = toRK(k);
				e = ExpDesc();
				e.k = E_FIELD;
				e.reg = r;
				e.key = key;
				break;
			}
			case '(':
				callExpr(e);
				break;
			case TK_PLUSPLUS:
			case TK_MINUSMINUS: {
				if (lex.newlineBefore)
					return;
				int op = lex.tok;
				next();
				checkAssignable(e, false);
				postIncrement(e, op == TK_PLUSPLUS ? 1 : -1);
				break;
			}
			default:
				return;
			}
		}
	}

	void postIncrement(ExpDesc& e, int delta)
	{
		int kone = constIndex(Value::integer(delta)) | RK_CONST;
		if (e.k == E_LOCAL) {
			int t = reserve(1);
			emit(OP_MOVE, t, e.reg);
			emit(OP_ADD, e.reg, e.reg, kone);
			fs->localWrites++;
			e = ExpDesc();
			e.k = E_REG;
			e.reg = t;
			return;
		}
		if (e.k == E_OUTER)
			error("free variables cannot be modified");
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

	void callExpr(ExpDesc& e)
	{
		int f;
		if (e.k == E_FIELD) {
			freeRK2(e.reg, e.key);
			f = reserve(2);
			emit(OP_PREPCALL, f, e.reg, e.key);
		} else if (e.k == E_ENV) {
			f = reserve(2);
			emit(OP_GETENV, f, e.key);
			emit(OP_MOVE, f + 1, 0);
		} else {
			f = toNextReg(e);
			reserve(1);
			emit(OP_MOVE, f + 1, 0);
		}
		next();  // (
		int nargs = 1;
		while (lex.tok != ')') {
			ExpDesc a;
			expr(a);
			toNextReg(a);
			++nargs;
			if (lex.tok == ',') {
				next();
				if (lex.tok == ')')
					error("expression expected, found ')'");
			} else if (lex.tok != ')') {
				error("expected ')'");
			}
		}
		next();
		fs->freereg = f;
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(OP_CALL, 0, f, nargs);
	}

	void identifier(ExpDesc& e, String* name)
	{
		int l = findLocal(name);
		if (l >= 0) {
			e.k = E_LOCAL;
			e.reg = l;
			return;
		}
		int o = findOuter(fs, name);
		if (o >= 0) {
			e.k = E_OUTER;
			e.reg = o;
			return;
		}
		Value c;
		if (ss->consts && ss->consts->get(Value::object(TSQ_STRING, name), c)) {
			if (c.type == TSQ_TABLE) {
				// enum: Name.member
				expect('.');
				String* member = expectIdentifier();
				Value mv;
				if (!c.t->get(Value::object(TSQ_STRING, member), mv))
					error("invalid constant [" + std::string(name->data) + "." + member->data + "]");
				c = mv;
			}
			setConstant(e, c);
			return;
		}
		e.k = E_ENV;
		e.key = stringConst(name);
	}

	void setConstant(ExpDesc& e, const Value& c)
	{
		switch (c.type) {
		case TSQ_INTEGER: e.k = E_INT; e.ival = c.i; break;
		case TSQ_FLOAT: e.k = E_FLOAT; e.fval = c.f; break;
		case TSQ_BOOL: e.k = c.i ? E_TRUE : E_FALSE; break;
		case TSQ_STRING: e.k = E_STR; e.sval = c.s; break;
		default: e.k = E_NULL; break;
		}
	}

	void primary(ExpDesc& e)
	{
		DepthGuard guard(this);
		e = ExpDesc();
		switch (lex.tok) {
		case TK_INTEGER: e.k = E_INT; e.ival = lex.ival; next(); return;
		case TK_FLOAT: e.k = E_FLOAT; e.fval = lex.fval; next(); return;
		case TK_STRING_LITERAL: e.k = E_STR; e.sval = ss->intern(lex.sval.data(), lex.sval.size()); next(); return;
		case TK_NULL: e.k = E_NULL; next(); return;
		case TK_TRUE: e.k = E_TRUE; next(); return;
		case TK_FALSE: e.k = E_FALSE; next(); return;
		case TK_IDENTIFIER:
		case TK_CONSTRUCTOR: {
			String* name = expectIdentifier();
			identifier(e, name);
			return;
		}
		case TK_THIS: next(); e.k = E_REG; e.reg = 0; return;
		case TK_DOUBLE_COLON: {
			next();
			int r = reserve(1);
			emit(OP_LOADROOT, r);
			ExpDesc k;
			k.k = E_STR;
			k.sval = expectIdentifier();
			e.k = E_FIELD;
			e.reg = r;
			e.key = toRK(k);
			return;
		}
		case '(':
			next();
			commaExpr(e);
			expect(')');
			if (e.k == E_LOCAL) {
				// a parenthesised local is a value, not an assignable name
				e.k = E_REG;
			}
			return;
		case '[': arrayConstructor(e); return;
		case '{': tableConstructor(e); return;
		case TK_FUNCTION: next(); functionBody(e, nullptr, false); return;
		case '@': next(); lambda(e); return;
		case TK_CLASS: next(); classBody(e); return;
		case TK_VARGC: next(); e.k = E_RELOC; e.pc = emit(OP_VARGC, 0); return;
		case TK_VARGV: {
			next();
			expect('[');
			ExpDesc k;
			commaExpr(k);
			expect(']');
			int rk = toRK(k);
			freeReg(rk);
			e.k = E_RELOC;
			e.pc = emit(OP_GETVARGV, 0, rk);
			return;
		}
		case TK_PARENT:
			next();
			e.k = E_RELOC;
			e.pc = emit(OP_PARENT, 0, 0);
			return;
		case TK_DELEGATE: {
			next();
			ExpDesc d;
			commaExpr(d);
			expect(':');
			int rd = toNextReg(d);
			ExpDesc t;
			commaExpr(t);
			int rt = toNextReg(t);
			freeReg(rt);
			freeReg(rd);
			e.k = E_RELOC;
			e.pc = emit(OP_DELEGATE, 0, rd, rt);
			return;
		}
		default:
			error("expression expected");
		}
	}

	void arrayConstructor(ExpDesc& e)
	{
		next();
		int r = reserve(1);
		int pcNew = emit(OP_NEWARRAY, r, 0);
		int n = 0;
		while (lex.tok != ']') {
			ExpDesc v;
			expr(v);
			int rk = toRK(v);
			emit(OP_APPEND, r, rk);
			freeReg(rk);
			++n;
			if (lex.tok == ',')
				next();
		}
		next();
		code(pcNew).b = (uint16_t)std::min(n, 0xFFFF);
		e.k = E_REG;
		e.reg = r;
	}

	void tableConstructor(ExpDesc& e)
	{
		next();
		int r = reserve(1);
		emit(OP_NEWTABLE, r);
		while (lex.tok != '}') {
			ExpDesc k, v;
			if (lex.tok == TK_FUNCTION) {
				next();
				String* name = expectIdentifier();
				k.k = E_STR;
				k.sval = name;
				int rk = toRK(k);
				functionBody(v, name, false);
				int rv = toRK(v);
				emit(OP_NEWSLOT, r, rk, rv);
				freeReg(rv);
			} else if (lex.tok == TK_CONSTRUCTOR) {
				next();
				k.k = E_STR;
				k.sval = ss->constructorName;
				int rk = toRK(k);
				functionBody(v, ss->constructorName, false);
				int rv = toRK(v);
				emit(OP_NEWSLOT, r, rk, rv);
				freeReg(rv);
			} else if (lex.tok == '[') {
				next();
				commaExpr(k);
				expect(']');
				expect('=');
				int rk = toRK(k);
				expr(v);
				int rv = toRK(v);
				emit(OP_NEWSLOT, r, rk, rv);
				freeRK2(rk, rv);
			} else if (lex.tok == TK_STRING_LITERAL) {
				k.k = E_STR;
				k.sval = ss->intern(lex.sval.data(), lex.sval.size());
				next();
				expect(':');
				int rk = toRK(k);
				expr(v);
				int rv = toRK(v);
				emit(OP_NEWSLOT, r, rk, rv);
				freeReg(rv);
			} else {
				k.k = E_STR;
				k.sval = expectIdentifier();
				expect('=');
				int rk = toRK(k);
				expr(v);
				int rv = toRK(v);
				emit(OP_NEWSLOT, r, rk, rv);
				freeReg(rv);
			}
			if (lex.tok == ',')
				next();
		}
		next();
		e.k = E_REG;
		e.reg = r;
	}

	// Attributes `</ k = v, ... />` into a new table in the next register.
	int attributes()
	{
		next();  // </
		int r = reserve(1);
		emit(OP_NEWTABLE, r);
		while (lex.tok != TK_ATTR_CLOSE) {
			ExpDesc k, v;
			if (lex.tok == '[') {
				next();
				commaExpr(k);
				expect(']');
			} else {
				k.k = E_STR;
				k.sval = expectIdentifier();
			}
			expect('=');
			int rk = toRK(k);
			expr(v);
			int rv = toRK(v);
			emit(OP_NEWSLOT, r, rk, rv);
			freeRK2(rk, rv);
			if (lex.tok == ',')
				next();
		}
		next();
		return r;
	}

	void classBody(ExpDesc& e)
	{
		int base = NO_REG;
		int attrs = NO_REG;
		int r = reserve(1);  // the class
		if (lex.tok == TK_EXTENDS) {
			next();
			ExpDesc b;
			expr(b);
			base = toNextReg(b);
		}
		if (lex.tok == TK_ATTR_OPEN)
			attributes(), attrs = fs->freereg - 1;
		emit(OP_NEWCLASS, r, base, attrs);
		fs->freereg = r + 1;
		expect('{');
		while (lex.tok != '}') {
			int k = reserve(3);
			bool hasAttrs = false;
			if (lex.tok == TK_ATTR_OPEN) {
				fs->freereg = k + 2;
				int ar = attributes();
				(void)ar;
				hasAttrs = true;
			}
			bool isStatic = false;
			if (lex.tok == TK_STATIC) {
				isStatic = true;
				next();
			}
			ExpDesc key, val;
			fs->freereg = k + 3;
			if (lex.tok == TK_FUNCTION || lex.tok == TK_CONSTRUCTOR) {
				String* name;
				if (lex.tok == TK_FUNCTION) {
					next();
					name = expectIdentifier();
				} else {
					next();
					name = ss->constructorName;
				}
				key.k = E_STR;
				key.sval = name;
				toReg(key, k);
				functionBody(val, name, false);
				toReg(val, k + 1);
			} else if (lex.tok == '[') {
				next();
				commaExpr(key);
				expect(']');
				toReg(key, k);
				expect('=');
				expr(val);
				toReg(val, k + 1);
			} else {
				key.k = E_STR;
				key.sval = expectIdentifier();
				toReg(key, k);
				expect('=');
				expr(val);
				toReg(val, k + 1);
			}
			if (!hasAttrs)
				emit(OP_LOADNULL, k + 2, 1);
			emit(OP_NEWMEMBER, r, k, 0, isStatic ? 1 : 0);
			fs->freereg = r + 1;
			if (lex.tok == ';')
				next();
		}
		next();
		fs->freereg = r + 1;
		e.k = E_REG;
		e.reg = r;
	}

	void lambda(ExpDesc& e)
	{
		functionBody(e, nullptr, true);
	}

	// Parses `(params) [: (outers)] body` and leaves the closure in `e`.
	void functionBody(ExpDesc& e, String* name, bool isLambda)
	{
		FuncState* parentFs = fs;
		FuncState child;
		openFunction(child, parentFs);
		child.p->name = name;
		addLocal(ss->thisName);
		child.p->params.push_back(ss->thisName);
		expect('(');
		int defaultsBase = -1;
		int ndefaults = 0;
		while (lex.tok != ')') {
			if (lex.tok == TK_VARPARAMS) {
				if (ndefaults > 0)
					error("function with default parameters cannot have variable number of parameters");
				next();
				child.p->varargs = true;
				if (lex.tok != ')')
					error("expected ')'");
				break;
			}
			String* pname = expectIdentifier();
			addLocal(pname);
			child.p->params.push_back(pname);
			child.p->nparams++;
			if (lex.tok == '=') {
				next();
				// default values are evaluated by the enclosing function
				fs = parentFs;
				ExpDesc d;
				expr(d);
				int r = toNextReg(d);
				if (defaultsBase < 0)
					defaultsBase = r;
				fs = &child;
				++ndefaults;
			} else if (ndefaults > 0) {
				error("expected '='");
			}
			if (lex.tok == ',')
				next();
			else if (lex.tok != ')')
				error("expected ')'");
		}
		next();
		child.p->ndefaults = ndefaults;
		if (lex.tok == ':') {
			next();
			expect('(');
			while (lex.tok != ')') {
				String* oname = expectIdentifier();
				OuterInfo oi{oname, OUTER_SYMBOL, 0};
				int l = -1;
				{
					FuncState* save = fs;
					fs = parentFs;
					l = findLocal(oname);
					fs = save;
				}
				if (l >= 0) {
					oi.kind = OUTER_LOCAL;
					oi.idx = l;
				} else if ((l = findOuter(parentFs, oname)) >= 0) {
					oi.kind = OUTER_OUTER;
					oi.idx = l;
				} else {
					oi.kind = OUTER_SYMBOL;
					fs = parentFs;
					oi.idx = stringConst(oname);
					fs = &child;
				}
				child.p->outers.push_back(oi);
				if (lex.tok == ',')
					next();
			}
			next();
		}
		if (isLambda) {
			ExpDesc body;
			expr(body);
			int r = toAnyReg(body);
			emit(OP_RETURN, r, 0, 0, 1);
		} else {
			statement();
		}
		emitReturnNull();
		if (child.p->generator)
			undoTailCalls(child.p);
		closeFunction();
		// back in the parent
		parentFs->p->protos.push_back(child.p);
		int protoIdx = (int)parentFs->p->protos.size() - 1;
		if (protoIdx > 0xFFFF)
			error("too many functions");
		if (defaultsBase >= 0)
			fs->freereg = defaultsBase;
		e = ExpDesc();
		e.k = E_RELOC;
		e.pc = emit(OP_CLOSURE, 0, protoIdx, defaultsBase < 0 ? 0 : defaultsBase);
	}

	// A generator's `return f()` must not reuse the frame.
	static void undoTailCalls(FuncProto* p)
	{
		for (size_t i = 0; i < p->code.size(); ++i) {
			Instr& in = p->code[i];
			if (in.op == OP_TAILCALL) {
				in.op = OP_CALL;
				in.a = in.b;
			}
		}
	}
};

}  // namespace

CompileResult compileChunk(TsqVM* v, TsqLexReadFn readfn, void* up, const char* source)
{
	CompileResult res;
	std::unique_ptr<Compiler> c;
	try {
		c.reset(new Compiler(v, readfn, up, source));
		res.proto = c->compile();
	} catch (CompileError& e) {
		res.proto = nullptr;
		res.error = e.msg;
		if (c) {
			res.line = c->lex.tokLine;
			res.column = c->lex.tokColumn;
		}
	} catch (std::bad_alloc&) {
		res.proto = nullptr;
		res.error = "out of memory";
	}
	return res;
}

}  // namespace tsq
