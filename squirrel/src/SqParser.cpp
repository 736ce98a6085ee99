/*
 * Parses script text by recursive descent and drives the emitter `em` to produce code on the fly,
 * without building a syntax tree. compileChunk opens a "main" function, compiles statements until
 * the end of the text, and returns the finished FuncProto from closeChunk. Expressions travel as
 * ExpDesc values through expr, binary, unary, postfix and primary; each level hands the
 * description to `em`, which decides when a value must occupy a register. Recursion depth is
 * bounded by DepthGuard, constants and enums are resolved at parse time through the shared
 * `ss->consts` table, and, when a session table is given, top-level locals become slots of that
 * table.
 */
#include "SqParser.h"
#include "SqState.h"

#include <algorithm>

namespace tsq
{

namespace
{

// Compared with the parser's depth counter by DepthGuard. statement, expr, unary and primary each
// add a level, so every nested parenthesis costs three levels (expr, unary, primary), and roughly
// 65 nested parentheses reach the limit.
const int MAX_NESTING = 200;

// Binding strength of binary operator tokens; a higher number binds tighter. binary() never asks
// for less than 3, so a result of -1 ends its loop and leaves tokens such as '?', '=' or ')' to
// the caller.
int binaryPrec(int tok)
{
	switch (tok)
	{
	case TK_OR:
		return 3;
	case TK_AND:
	case TK_IN:
	case TK_INSTANCEOF:
		return 4;
	case '|':
		return 5;
	case '^':
		return 6;
	case '&':
		return 7;
	case TK_EQ:
	case TK_NE:
	case '<':
	case TK_LE:
	case '>':
	case TK_GE:
	case TK_3WAYCMP:
		return 8;
	case TK_SHIFTL:
	case TK_SHIFTR:
	case TK_USHIFTR:
		return 9;
	case '+':
	case '-':
		return 10;
	case '*':
	case '/':
	case '%':
		return 11;
	default:
		return -1;
	}
}

// Describes an interned string as a constant expression. Used for `.name` keys and for table and
// class keys, which are then emitted as constants rather than variable lookups.
ExpDesc stringExp(String* s)
{
	ExpDesc k;
	k.k = E_STR;
	k.sval = s;
	return k;
}

} // namespace

// Raises the parser's depth counter and reports an error once it passes MAX_NESTING, so deeply
// nested input fails with a message instead of exhausting the native stack.
Parser::DepthGuard::DepthGuard(Parser* p) : p(p)
{
	if (++p->depth > MAX_NESTING)
		p->error("expression or statement nested too deeply");
}

// The chunk is named after `source`, or "unnamedbuffer" when none is given. A null `session`
// disables the interactive-session handling in statement() and sessionLocal().
Parser::Parser(SharedState* ss, TsqLexReadFn readfn, void* up, const char* source, Table* session)
    : lex(readfn, up), ss(ss), em(ss, ss->intern(source ? source : "unnamedbuffer")),
      session(session)
{
}

// lex.next() reads the first token directly rather than through Parser::next, because no token has
// been consumed yet whose line could be recorded.
FuncProto* Parser::compileChunk()
{
	FuncState fs;
	em.openFunction(fs, ss->intern("main"), true);
	lex.next();
	while (lex.tok != TK_EOF)
	{
		statement();
		endOfStatement(true);
	}
	return em.closeChunk();
}

// ---- tokens ----------------------------------------------------------------------------

void Parser::next()
{
	// Records the line of the token being consumed before advancing, so code emitted for that
	// construct carries its line.
	em.setLine(lex.tokLine);
	lex.next();
}

void Parser::expect(int tok)
{
	// The message quotes Lexer::tokenText of the expected token, with fixed wording when an
	// identifier was expected.
	if (lex.tok != tok)
	{
		if (tok == TK_IDENTIFIER)
			error("expected 'IDENTIFIER'");
		error(std::string("expected '") + Lexer::tokenText(tok) + "'");
	}
	next();
}

String* Parser::expectIdentifier()
{
	// The `constructor` keyword is accepted as a name and mapped to the shared
	// ss->constructorName, so it matches the key that classes use for their constructor.
	if (lex.tok != TK_IDENTIFIER && lex.tok != TK_CONSTRUCTOR)
		error("expected 'IDENTIFIER'");
	String* s = lex.tok == TK_CONSTRUCTOR ? ss->constructorName
	                                      : ss->intern(lex.sval.data(), lex.sval.size());
	next();
	return s;
}

void Parser::endOfStatement(bool allowCase)
{
	// A ';' is consumed. Otherwise the statement also ends before '}' or the end of the text, at a
	// line break, or right after a '}' or ';', as in `function f(){} g()`. With allowCase, a case
	// or default label may end the preceding statement inside a switch.
	if (lex.tok == ';')
	{
		next();
		return;
	}
	if (lex.tok == '}' || lex.tok == TK_EOF || lex.newlineBefore || lex.prevTok == '}' ||
	    lex.prevTok == ';')
		return;
	if (allowCase && (lex.tok == TK_CASE || lex.tok == TK_DEFAULT))
		return;
	error("end of statement expected (; or lf)");
}

bool Parser::atStatementEnd() const
{
	// The same end test as endOfStatement without consuming anything, used by return and yield.
	// Unlike endOfStatement it ignores prevTok, so in `return` followed by a newline and `x`, the
	// function returns null and `x` starts the next statement.
	return lex.tok == ';' || lex.tok == '}' || lex.tok == TK_EOF || lex.newlineBefore ||
	       lex.tok == TK_CASE || lex.tok == TK_DEFAULT;
}

// ---- statements ------------------------------------------------------------------------

void Parser::statements()
{
	// Stops at the token that closes the enclosing construct; the caller consumes it.
	while (lex.tok != '}' && lex.tok != TK_EOF && lex.tok != TK_CASE && lex.tok != TK_DEFAULT)
	{
		statement();
		endOfStatement(true);
	}
}

void Parser::block()
{
	expect('{');
	// The level from blockStart goes back to blockEnd, which releases the locals declared inside
	// the block.
	int level = em.blockStart();
	statements();
	closeBlock();
	em.blockEnd(level);
}

// The `}` of a block of statements; at the end of the text a statement was expected.
void Parser::closeBlock()
{
	// Reaching the end of the text here means it stopped inside an unclosed block.
	if (lex.tok == TK_EOF)
		error("expression expected");
	expect('}');
}

// A statement in its own scope (loop bodies, branches).
void Parser::scopedStatement()
{
	// Gives a single-statement body its own scope, so `if (c) local x = 1` does not leave `x`
	// declared after the if.
	int level = em.blockStart();
	statement();
	em.blockEnd(level);
}

void Parser::statement()
{
	DepthGuard guard(this);
	// Counts statement nesting and undoes the count on every return path. A value of 1 means the
	// statement sits directly at the chunk's top level, not inside a block or another statement.
	struct StatementLevel
	{
		int& d;
		explicit StatementLevel(int& d) : d(d) { ++d; }
		~StatementLevel() { --d; }
	} level(statementDepth);
	em.statementStart(lex.tokLine);
	// Only a `local` directly at the top level of the main function becomes a session slot; inside
	// a block or a nested function it stays an ordinary local.
	if (lex.tok == TK_LOCAL && session && statementDepth == 1 && !em.current()->parent)
	{
		sessionLocalStatement();
		return;
	}
	switch (lex.tok)
	{
	case ';':
		next();
		return;
	case '{':
		block();
		return;
	case TK_IF:
		ifStatement();
		return;
	case TK_WHILE:
		whileStatement();
		return;
	case TK_DO:
		doWhileStatement();
		return;
	case TK_FOR:
		forStatement();
		return;
	case TK_FOREACH:
		foreachStatement();
		return;
	case TK_SWITCH:
		switchStatement();
		return;
	case TK_LOCAL:
		localStatement();
		return;
	case TK_RETURN:
	case TK_YIELD:
		returnStatement();
		return;
	case TK_BREAK:
		breakContinue(true);
		return;
	case TK_CONTINUE:
		breakContinue(false);
		return;
	case TK_FUNCTION:
		functionStatement();
		return;
	case TK_CLASS:
		classStatement();
		return;
	case TK_ENUM:
		enumStatement();
		return;
	case TK_CONST:
		constStatement();
		return;
	case TK_TRY:
		tryStatement();
		return;
	case TK_THROW:
	{
		// The operand is a comma expression, so `throw a, b` evaluates `a` and throws `b`.
		next();
		ExpDesc e;
		commaExpr(e);
		em.throwValue(e);
		return;
	}
	default:
	{
		// An expression statement such as a call; its value is computed for its effects and then
		// discarded.
		ExpDesc e;
		commaExpr(e);
		em.discardExp(e);
		return;
	}
	}
}

// Compiles a condition and returns the jump taken when it is false.
int Parser::condJumpFalse()
{
	// The returned jump is left open; the caller points it at the code that follows the construct,
	// using patchHere or patchTo.
	ExpDesc e;
	commaExpr(e);
	return em.jumpIfFalse(e);
}

void Parser::ifStatement()
{
	next();
	expect('(');
	int jf = condJumpFalse();
	expect(')');
	em.resetTemps();
	scopedStatement();
	// `if (a) f(); else g()`: a ';' or newline may precede the else
	if (lex.tok == ';')
	{
		// only consume it when an else follows; otherwise leave it for the caller
		next();
		// With no else after the ';', the ';' has served as the end of the if. The caller's
		// endOfStatement still accepts this because the previous token is ';'.
		if (lex.tok != TK_ELSE)
		{
			em.patchHere(jf);
			return;
		}
	}
	if (lex.tok == TK_ELSE)
	{
		// Resulting layout: condition, jump to else when false, then-branch, jump past the else,
		// else-branch, end.
		int jend = em.jump();
		em.patchHere(jf);
		next();
		scopedStatement();
		em.patchHere(jend);
	}
	else
	{
		em.patchHere(jf);
	}
}

void Parser::whileStatement()
{
	next();
	// Layout: start: condition, jump to end when false, body, jump to start, end. endLoop receives
	// the continue target first and the break target second.
	int start = em.label();
	expect('(');
	int jf = condJumpFalse();
	expect(')');
	em.resetTemps();
	em.beginLoop();
	scopedStatement();
	em.jumpTo(start);
	int end = em.label();
	em.patchTo(jf, end);
	em.endLoop(start, end);
}

void Parser::doWhileStatement()
{
	next();
	// The body comes first. The condition jumps back to start while it is true; continue goes to
	// the condition and break goes past it. A ';' before `while` is optional.
	int start = em.label();
	em.beginLoop();
	scopedStatement();
	if (lex.tok == ';')
		next();
	expect(TK_WHILE);
	int cond = em.label();
	expect('(');
	ExpDesc e;
	commaExpr(e);
	em.jumpIfTrueTo(e, start);
	expect(')');
	em.endLoop(cond, em.label());
}

void Parser::forStatement()
{
	next();
	// The outer block scopes a `local` in the initialiser to the loop.
	int level = em.blockStart();
	expect('(');
	if (lex.tok == TK_LOCAL)
	{
		localStatement();
	}
	else if (lex.tok != ';')
	{
		ExpDesc e;
		commaExpr(e);
		em.discardExp(e);
	}
	expect(';');
	int start = em.label();
	// Stays -1 when the condition is empty; the loop then ends only through break.
	int jf = -1;
	if (lex.tok != ';')
		jf = condJumpFalse();
	em.resetTemps();
	expect(';');
	// the step expression runs after the body: its code is set aside until then
	int stepStart = em.codeMark();
	if (lex.tok != ')')
	{
		ExpDesc e;
		commaExpr(e);
		em.discardExp(e);
	}
	// The step's instructions are removed from the code stream here and re-emitted after the body.
	// Layout: init, start: condition, body, cont: step, jump to start, end. continue lands on the
	// step.
	CodeSpan step = em.cutCode(stepStart);
	expect(')');
	em.beginLoop();
	scopedStatement();
	int cont = em.label();
	em.pasteCode(step);
	em.jumpTo(start);
	int end = em.label();
	if (jf >= 0)
		em.patchTo(jf, end);
	em.endLoop(cont, end);
	em.blockEnd(level);
}

void Parser::foreachStatement()
{
	next();
	expect('(');
	String* k = expectIdentifier();
	String* v = nullptr;
	if (lex.tok == ',')
	{
		next();
		v = expectIdentifier();
	}
	else
	{
		// The one-name form `foreach (v in x)` binds only the value, so the single identifier
		// moves to `v` and the key name stays null.
		v = k;
		k = nullptr;
	}
	expect(TK_IN);
	// Opened before the container expression, so the registers used by the container, foreachOpen
	// and the body are released by the matching blockEnd.
	int level = em.blockStart();
	ExpDesc e;
	expr(e);
	expect(')');
	ForeachLoop loop = em.foreachOpen(e, k, v);
	scopedStatement();
	em.foreachClose(loop);
	em.blockEnd(level);
}

void Parser::switchStatement()
{
	next();
	expect('(');
	ExpDesc e;
	commaExpr(e);
	expect(')');
	expect('{');
	int level = em.blockStart();
	// The subject is evaluated once into a register that every case test compares against.
	int subj = em.switchSubject(e);
	// Registers the switch with the loop bookkeeping so that `break` inside a case resolves, and
	// endLoop below sends break to the end.
	em.beginLoop(true);
	int pendingTest = -1; // jump to the next case test
	int pendingBody = -1; // fall-through jump into the next body
	while (lex.tok == TK_CASE)
	{
		next();
		if (pendingTest >= 0)
			em.patchHere(pendingTest);
		ExpDesc c;
		expr(c);
		// Layout for two cases: test1 (fails to test2), body1, jump into body2, test2, body2, jump
		// out. A body without break therefore falls into the next body, skipping that case's test.
		pendingTest = em.caseTest(subj, c);
		expect(':');
		if (pendingBody >= 0)
			em.patchHere(pendingBody);
		int bl = em.blockStart();
		statements();
		em.blockEnd(bl);
		pendingBody = em.jump();
	}
	// A failing last test and the last body's fall-through both land on the default body, or on
	// the end when there is none.
	if (pendingTest >= 0)
		em.patchHere(pendingTest);
	if (pendingBody >= 0)
		em.patchHere(pendingBody);
	if (lex.tok == TK_DEFAULT)
	{
		next();
		expect(':');
		int bl = em.blockStart();
		statements();
		em.blockEnd(bl);
	}
	closeBlock();
	int end = em.label();
	em.endLoop(end, end);
	em.blockEnd(level);
}

void Parser::breakContinue(bool isBreak)
{
	next();
	// The emitter returns false when no enclosing loop or switch can take the jump.
	if (!em.breakContinue(isBreak))
		error(isBreak ? "'break' has to be in a loop block"
		              : "'continue' has to be in a loop block");
}

void Parser::localStatement()
{
	next();
	if (lex.tok == TK_FUNCTION)
	{
		// local function name(...) {...}
		next();
		String* name = expectIdentifier();
		// The local's register is obtained before the body is compiled; the closure is stored into
		// it afterwards.
		int r = em.localFunction(name);
		ExpDesc f;
		functionBody(f, name, false);
		em.storeLocal(f, r);
		return;
	}
	// Handles lists such as `local a = 1, b, c = 2`. A name without '=' passes null and is left
	// for the emitter to initialise.
	for (;;)
	{
		String* name = expectIdentifier();
		if (lex.tok == '=')
		{
			next();
			ExpDesc e;
			expr(e);
			em.declareLocal(name, &e);
		}
		else
		{
			em.declareLocal(name, nullptr);
		}
		if (lex.tok != ',')
			break;
		next();
	}
}

// A top-level `local` of an interactive session: each name becomes a slot of the
// session table, assigned like `name <- value`.
void Parser::sessionLocalStatement()
{
	next();
	bool isFunction = lex.tok == TK_FUNCTION;
	// `local function f` declares exactly one name: the loop below breaks after it.
	if (isFunction)
		next();
	for (;;)
	{
		String* name = expectIdentifier();
		// The name is remembered because the slot exists only once this code runs; a later
		// statement in the same chunk would otherwise not find it in the session table.
		if (std::find(sessionDeclared.begin(), sessionDeclared.end(), name) ==
		    sessionDeclared.end())
			sessionDeclared.push_back(name);
		ExpDesc target;
		em.sessionSlot(target, session, name);
		SlotOperands so = em.beginAssign(target);
		ExpDesc value;
		if (isFunction)
			functionBody(value, name, false);
		else if (lex.tok == '=')
		{
			next();
			expr(value);
		}
		else
			value.k = E_NULL;
		// Assigned with newslot semantics, as with `<-`, so the slot is created when missing. The
		// assignment's own value is then discarded.
		em.finishAssign(target, so, value, true);
		em.discardExp(target);
		if (isFunction || lex.tok != ',')
			break;
		next();
	}
}

// A name declared as a local earlier in the session (by this chunk or a previous one),
// seen from the chunk's own top level.
bool Parser::sessionLocal(String* name, ExpDesc& e)
{
	// Nested functions never see session locals; their lookups fall through to constants and
	// globals.
	if (!session || em.current()->parent)
		return false;
	Value ignored;
	// A name counts when this parser declared it or when an earlier chunk left a slot of that name
	// in the session table.
	if (std::find(sessionDeclared.begin(), sessionDeclared.end(), name) == sessionDeclared.end() &&
	    !session->get(Value::object(TSQ_STRING, name), ignored))
		return false;
	em.sessionSlot(e, session, name);
	return true;
}

void Parser::returnStatement()
{
	bool isYield = lex.tok == TK_YIELD;
	next();
	// A single `yield` anywhere in the body makes the whole function a generator.
	if (isYield)
		em.markGenerator();
	// `return` or `yield` with nothing after it produces null; otherwise the last value of a comma
	// expression is used.
	if (atStatementEnd())
	{
		em.returnValue(nullptr, isYield);
		return;
	}
	ExpDesc e;
	commaExpr(e);
	em.returnValue(&e, isYield);
}

void Parser::functionStatement()
{
	next();
	ExpDesc obj;
	em.thisExp(obj);
	String* name = expectIdentifier();
	bool first = true;
	// `function A::B::m()` resolves A as a global, then B as a field of it, then creates slot m on
	// A.B. A plain `function f()` creates slot f on `this`.
	while (lex.tok == TK_DOUBLE_COLON)
	{
		next();
		if (first)
		{
			obj = ExpDesc();
			em.global(obj, name);
			first = false;
		}
		else
		{
			em.fieldByName(obj, name);
		}
		name = expectIdentifier();
	}
	em.fieldByName(obj, name);
	ExpDesc f;
	functionBody(f, name, false);
	em.newSlot(obj, f);
}

void Parser::classStatement()
{
	next();
	ExpDesc target;
	if (lex.tok == TK_DOUBLE_COLON)
	{
		next();
		em.rootExp(target);
		em.fieldByName(target, expectIdentifier());
	}
	else
	{
		if (lex.tok != TK_IDENTIFIER && lex.tok != TK_CONSTRUCTOR)
			error("invalid class name");
		String* name = expectIdentifier();
		// A name that does not resolve to a local of this function targets a slot of `this`; a
		// local target is rejected below.
		if (!em.resolveLocal(name, target) || target.k != E_LOCAL)
		{
			target = ExpDesc();
			em.thisExp(target);
			em.fieldByName(target, name);
		}
	}
	while (lex.tok == '.' || lex.tok == '[')
	{
		// The object reached so far is loaded into a register before being indexed further.
		em.toAnyReg(target);
		ExpDesc k;
		if (lex.tok == '.')
		{
			next();
			k = stringExp(expectIdentifier());
		}
		else
		{
			next();
			commaExpr(k);
			expect(']');
		}
		em.field(target, k);
	}
	if (target.k == E_LOCAL)
		error("cannot create a class in a local with the syntax(class <local>)");
	// Only a slot can receive the class, because it is created with newslot.
	if (target.k != E_FIELD)
		error("invalid class name");
	ExpDesc cls;
	classBody(cls);
	em.newSlot(target, cls);
}

Value Parser::scalarConstant()
{
	bool neg = false;
	// A minus is allowed only before a number; before a string or boolean it is a syntax error.
	if (lex.tok == '-')
	{
		neg = true;
		next();
	}
	Value v;
	switch (lex.tok)
	{
	case TK_INTEGER:
		v = Value::integer(neg ? (TsqInteger)(0u - (uint32_t)lex.ival) : lex.ival);
		break;
	case TK_FLOAT:
		v = Value::number(neg ? -lex.fval : lex.fval);
		break;
	case TK_STRING_LITERAL:
		if (neg)
			error("scalar expected : integer,float or string");
		v = Value::object(TSQ_STRING, ss->intern(lex.sval.data(), lex.sval.size()));
		break;
	case TK_TRUE:
	case TK_FALSE:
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

void Parser::constStatement()
{
	next();
	String* name = expectIdentifier();
	expect('=');
	Value v = scalarConstant();
	// Stored at parse time in the shared constants table, and no code is emitted. Later uses of
	// the name are replaced by the value in identifier().
	ss->consts->set(Value::object(TSQ_STRING, name), v);
}

void Parser::enumStatement()
{
	next();
	String* name = expectIdentifier();
	Table* t = ss->newTable();
	// keep the table reachable while it is built: it lives in the const table
	ss->consts->set(Value::object(TSQ_STRING, name), Value::object(TSQ_TABLE, t));
	expect('{');
	// Only members without '=' take and advance this counter: in `enum E { A, B = 5, C }`, A is 0,
	// B is 5 and C is 1.
	TsqInteger autoValue = 0;
	while (lex.tok != '}')
	{
		String* key = expectIdentifier();
		Value v;
		if (lex.tok == '=')
		{
			next();
			v = scalarConstant();
		}
		else
		{
			v = Value::integer(autoValue++);
		}
		t->set(Value::object(TSQ_STRING, key), v);
		// Commas between members are optional.
		if (lex.tok == ',')
			next();
	}
	// Consumes the closing '}'.
	next();
}

void Parser::tryStatement()
{
	next();
	TryBlock t = em.tryOpen();
	scopedStatement();
	em.tryClose(t);
	expect(TK_CATCH);
	expect('(');
	String* name = expectIdentifier();
	expect(')');
	// The catch variable is declared inside its own block, so it is visible only in the catch
	// body.
	int level = em.blockStart();
	em.catchVariable(t, name);
	statement();
	em.blockEnd(level);
	em.tryFinish(t);
}

// ---- expressions -----------------------------------------------------------------------

void Parser::commaExpr(ExpDesc& e)
{
	// Each earlier item is discarded and the free register reset to `base`, so `a, b, c` uses no
	// more registers than one item; `e` ends up describing the last one.
	int base = em.freeRegister();
	expr(e);
	while (lex.tok == ',')
	{
		next();
		em.discardExp(e, base);
		e = ExpDesc();
		expr(e);
	}
}

void Parser::checkAssignable(const ExpDesc& e, bool newslot)
{
	// A local accepts '=' but not '<-'; a field or environment name accepts both.
	switch (e.k)
	{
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
		// a constant's name reads like a variable but is replaced by its value
		error(e.fromConstant ? "free variables cannot be modified" : "can't assign expression");
	}
}

void Parser::expr(ExpDesc& e)
{
	DepthGuard guard(this);
	// Assignments and the ternary parse their right side with expr itself, which makes them
	// right-associative: `a = b = c` stores c in b, then in a.
	binary(e, 3);
	int op = lex.tok;
	switch (op)
	{
	case '?':
	{
		next();
		int jf = em.jumpIfFalse(e);
		ExpDesc a;
		expr(a);
		int r = em.toNextReg(a);
		// Both branches must end in the same register. Freeing r makes the second branch's
		// toNextReg return r again: with free register 5, `a` goes to 5, 5 is freed and `b` goes
		// to 5.
		em.freeReg(r);
		int jend = em.jump();
		expect(':');
		em.patchHere(jf);
		ExpDesc b;
		expr(b);
		int r2 = em.toNextReg(b);
		if (r2 != r)
			error("internal error: ternary register");
		em.patchHere(jend);
		em.registerExp(e, r);
		return;
	}
	case '=':
	case TK_NEWSLOT:
	{
		checkAssignable(e, op == TK_NEWSLOT);
		next();
		SlotOperands so = em.beginAssign(e);
		ExpDesc rhs;
		expr(rhs);
		em.finishAssign(e, so, rhs, op == TK_NEWSLOT);
		return;
	}
	case TK_PLUSEQ:
	case TK_MINUSEQ:
	case TK_MULEQ:
	case TK_DIVEQ:
	case TK_MODEQ:
	{
		checkAssignable(e, false);
		next();
		// Maps the compound operator to the arithmetic operator, for example `x -= 2` to '-'.
		int arith = op == TK_PLUSEQ    ? '+'
		            : op == TK_MINUSEQ ? '-'
		            : op == TK_MULEQ   ? '*'
		            : op == TK_DIVEQ   ? '/'
		                               : '%';
		CompoundTarget c = em.beginCompound(e);
		ExpDesc rhs;
		expr(rhs);
		em.finishCompound(e, c, arith, rhs);
		return;
	}
	default:
		return;
	}
}

void Parser::binary(ExpDesc& e, int minPrec)
{
	unary(e);
	for (;;)
	{
		int op = lex.tok;
		int prec = binaryPrec(op);
		// Precedence climbing: the right operand is parsed with prec + 1, so `a - b - c` stops the
		// inner call at the second '-' (10 < 11) and groups as (a - b) - c, while `a + b * c` lets
		// '*' (11) bind b and c first.
		if (prec < minPrec)
			return;
		next();
		if (op == TK_AND || op == TK_OR)
		{
			// Emits the short-circuit jump over the right operand; logicalRight then joins both
			// paths into one value.
			int j = em.logicalLeft(e, op == TK_AND);
			ExpDesc rhs;
			binary(rhs, prec + 1);
			em.logicalRight(e, j, rhs);
			continue;
		}
		// The left operand is settled before the right operand's code is emitted, keeping
		// evaluation order left to right.
		InfixOperand left = em.infixLeft(e);
		ExpDesc rhs;
		binary(rhs, prec + 1);
		em.infix(op, e, left, rhs);
	}
}

void Parser::unary(ExpDesc& e)
{
	DepthGuard guard(this);
	int op = lex.tok;
	switch (op)
	{
	case '-':
	case '!':
	case '~':
	case TK_TYPEOF:
	case TK_CLONE:
	case TK_RESUME:
		next();
		// Recursing into unary lets prefixes stack, as in `- -x` or `!typeof x`; the innermost one
		// is applied first.
		unary(e);
		em.prefix(op, e);
		return;
	case TK_DELETE:
		next();
		unary(e);
		if (e.k == E_LOCAL)
			error("cannot delete a local");
		if (e.k == E_OUTER)
			error("cannot delete an outer");
		if (e.k != E_ENV && e.k != E_FIELD)
			error("can't delete an expression");
		em.deleteSlot(e);
		return;
	case TK_PLUSPLUS:
	case TK_MINUSMINUS:
	{
		next();
		unary(e);
		// A prefix ++ or -- is compiled as a compound add of +1 or -1, so `--x` behaves like `x +=
		// -1`.
		checkAssignable(e, false);
		ExpDesc one;
		one.k = E_INT;
		one.ival = op == TK_PLUSPLUS ? 1 : -1;
		CompoundTarget c = em.beginCompound(e);
		em.finishCompound(e, c, '+', one);
		return;
	}
	default:
		postfix(e);
		return;
	}
}

void Parser::postfix(ExpDesc& e)
{
	primary(e);
	for (;;)
	{
		switch (lex.tok)
		{
		case '.':
		{
			next();
			if (lex.tok == TK_PARENT)
			{
				next();
				em.parentOf(e);
				break;
			}
			em.fieldByName(e, expectIdentifier());
			break;
		}
		case '[':
		{
			// A '[' on a new line is not indexing: it starts a new statement, such as an array
			// literal.
			if (lex.newlineBefore)
				return;
			next();
			em.toAnyReg(e);
			ExpDesc k;
			commaExpr(k);
			expect(']');
			em.field(e, k);
			break;
		}
		case '(':
			callExpr(e);
			break;
		case TK_PLUSPLUS:
		case TK_MINUSMINUS:
		{
			// only a variable or slot takes a postfix ++/--, and nothing follows it
			if (lex.newlineBefore ||
			    !(e.k == E_LOCAL || e.k == E_FIELD || e.k == E_ENV || e.k == E_OUTER))
				return;
			int op = lex.tok;
			next();
			checkAssignable(e, false);
			em.postIncrement(e, op == TK_PLUSPLUS ? 1 : -1);
			return;
		}
		default:
			return;
		}
	}
}

void Parser::callExpr(ExpDesc& e)
{
	int f = em.callOpen(e);
	next(); // (
	// Starts at 1 because the callee's `this` takes the first argument slot: `f(a, b)` yields 3.
	int nargs = 1;
	while (lex.tok != ')')
	{
		ExpDesc a;
		expr(a);
		// Each argument is loaded into the next register, so arguments end up consecutive after
		// the callee.
		em.toNextReg(a);
		++nargs;
		// arguments may be separated by commas or just follow each other, as in arrays
		if (lex.tok == ',')
		{
			next();
			if (lex.tok == ')')
				error("expression expected, found ')'");
		}
	}
	next();
	em.callClose(e, f, nargs);
}

void Parser::identifier(ExpDesc& e, String* name)
{
	// Lookup order: locals and outers of the current function, session locals, constants, then a
	// global lookup.
	if (em.resolveLocal(name, e) || sessionLocal(name, e))
		return;
	Value c;
	if (ss->consts && ss->consts->get(Value::object(TSQ_STRING, name), c))
	{
		if (c.type == TSQ_TABLE)
		{
			// enum: Name.member
			expect('.');
			String* member = expectIdentifier();
			Value mv;
			// A bare enum name without `.member` fails at expect('.'), and an unknown member
			// reports the full name.
			if (!c.t->get(Value::object(TSQ_STRING, member), mv))
				error("invalid constant [" + std::string(name->data) + "." + member->data + "]");
			c = mv;
		}
		// Marks the expression so that an assignment to a constant reports "cannot be modified".
		e.fromConstant = true;
		switch (c.type)
		{
		case TSQ_INTEGER:
			e.k = E_INT;
			e.ival = c.i;
			break;
		case TSQ_FLOAT:
			e.k = E_FLOAT;
			e.fval = c.f;
			break;
		case TSQ_BOOL:
			e.k = c.i ? E_TRUE : E_FALSE;
			break;
		case TSQ_STRING:
			e.k = E_STR;
			e.sval = c.s;
			break;
		// Constant values of any other type become null.
		default:
			e.k = E_NULL;
			break;
		}
		return;
	}
	em.global(e, name);
}

void Parser::primary(ExpDesc& e)
{
	DepthGuard guard(this);
	e = ExpDesc();
	switch (lex.tok)
	{
	case TK_INTEGER:
		e.k = E_INT;
		e.ival = lex.ival;
		next();
		return;
	case TK_FLOAT:
		e.k = E_FLOAT;
		e.fval = lex.fval;
		next();
		return;
	case TK_STRING_LITERAL:
		e = stringExp(ss->intern(lex.sval.data(), lex.sval.size()));
		next();
		return;
	case TK_NULL:
		e.k = E_NULL;
		next();
		return;
	case TK_TRUE:
		e.k = E_TRUE;
		next();
		return;
	case TK_FALSE:
		e.k = E_FALSE;
		next();
		return;
	case TK_IDENTIFIER:
	case TK_CONSTRUCTOR:
		identifier(e, expectIdentifier());
		return;
	case TK_THIS:
		next();
		em.thisExp(e);
		return;
	case TK_DOUBLE_COLON:
		next();
		em.rootExp(e);
		em.fieldByName(e, expectIdentifier());
		return;
	case '(':
		next();
		commaExpr(e);
		expect(')');
		if (e.k == E_LOCAL)
		{
			// a parenthesised local is a value, not an assignable name
			e.k = E_REG;
		}
		return;
	case '[':
		arrayConstructor(e);
		return;
	case '{':
		tableConstructor(e);
		return;
	case TK_FUNCTION:
		next();
		functionBody(e, nullptr, false);
		return;
	case '@':
		next();
		functionBody(e, nullptr, true);
		return;
	case TK_CLASS:
		next();
		classBody(e);
		return;
	case TK_VARGC:
		next();
		em.vargc(e);
		return;
	case TK_VARGV:
	{
		next();
		expect('[');
		ExpDesc k;
		commaExpr(k);
		expect(']');
		em.vargv(e, k);
		return;
	}
	case TK_PARENT:
		next();
		em.thisExp(e);
		em.parentOf(e);
		return;
	case TK_DELEGATE:
	{
		next();
		ExpDesc d;
		commaExpr(d);
		expect(':');
		// The delegate goes to a register before the target is parsed, so it is evaluated first.
		int rd = em.toNextReg(d);
		ExpDesc t;
		commaExpr(t);
		em.delegate(e, rd, t);
		return;
	}
	default:
		error("expression expected");
	}
}

void Parser::arrayConstructor(ExpDesc& e)
{
	next();
	int newPc;
	// arrayOpen reports the pc of the instruction that creates the array; arrayClose receives it
	// together with the item count n. Commas between items are optional.
	int r = em.arrayOpen(newPc);
	int n = 0;
	while (lex.tok != ']')
	{
		ExpDesc v;
		expr(v);
		em.arrayItem(r, v);
		++n;
		if (lex.tok == ',')
			next();
	}
	next();
	em.arrayClose(e, r, newPc, n);
}

void Parser::tableConstructor(ExpDesc& e)
{
	next();
	int r = em.newTable();
	while (lex.tok != '}')
	{
		ExpDesc k, v;
		// Four entry forms: `function name(...)` or `constructor(...)`, `[expr] = v`, `"text": v`
		// and `name = v`. In each, the key operand is prepared before the value's code, so keys
		// are evaluated first.
		if (lex.tok == TK_FUNCTION || lex.tok == TK_CONSTRUCTOR)
		{
			bool isFunction = lex.tok == TK_FUNCTION;
			next();
			String* name = isFunction ? expectIdentifier() : ss->constructorName;
			k = stringExp(name);
			int rk = em.keyOperand(k);
			functionBody(v, name, false);
			em.newSlotIn(r, rk, v);
		}
		else if (lex.tok == '[')
		{
			next();
			commaExpr(k);
			expect(']');
			expect('=');
			int rk = em.keyOperand(k);
			expr(v);
			em.newSlotIn(r, rk, v);
		}
		else if (lex.tok == TK_STRING_LITERAL)
		{
			k = stringExp(ss->intern(lex.sval.data(), lex.sval.size()));
			next();
			expect(':');
			int rk = em.keyOperand(k);
			expr(v);
			em.newSlotIn(r, rk, v);
		}
		else
		{
			k = stringExp(expectIdentifier());
			expect('=');
			int rk = em.keyOperand(k);
			expr(v);
			em.newSlotIn(r, rk, v);
		}
		if (lex.tok == ',')
			next();
	}
	next();
	em.registerExp(e, r);
}

// Attributes `</ k = v, ... />` into a new table in the next register.
int Parser::attributes()
{
	next(); // </
	// The table goes to the next free register, which is returned. Attribute keys are written as
	// `name = v` or `[expr] = v`.
	int r = em.newTable();
	while (lex.tok != TK_ATTR_CLOSE)
	{
		ExpDesc k, v;
		if (lex.tok == '[')
		{
			next();
			commaExpr(k);
			expect(']');
		}
		else
		{
			k = stringExp(expectIdentifier());
		}
		expect('=');
		int rk = em.keyOperand(k);
		expr(v);
		em.newSlotIn(r, rk, v);
		if (lex.tok == ',')
			next();
	}
	next();
	return r;
}

void Parser::classBody(ExpDesc& e)
{
	int base = -1;
	int attrs = -1;
	// The class register is reserved before the base and attribute expressions, so the class still
	// ends up in r. A base or attributes register of -1 means none.
	int r = em.classOpen();
	if (lex.tok == TK_EXTENDS)
	{
		next();
		ExpDesc b;
		expr(b);
		base = em.toNextReg(b);
	}
	if (lex.tok == TK_ATTR_OPEN)
		attrs = attributes();
	em.classCreate(r, base, attrs);
	expect('{');
	while (lex.tok != '}')
	{
		// key, value and attributes of the member in three consecutive registers
		int k = em.reserve(3);
		bool hasAttrs = false;
		if (lex.tok == TK_ATTR_OPEN)
		{
			// The attribute table must land in the third register of the triple: with k = 7, the
			// key is in 7, the value in 8 and the attributes in 9.
			em.setFreeRegister(k + 2);
			attributes();
			hasAttrs = true;
		}
		bool isStatic = false;
		if (lex.tok == TK_STATIC)
		{
			isStatic = true;
			next();
		}
		ExpDesc key, val;
		// Moves the free register past the triple, so temporaries of the key and value cannot
		// overwrite it.
		em.setFreeRegister(k + 3);
		if (lex.tok == TK_FUNCTION || lex.tok == TK_CONSTRUCTOR)
		{
			bool isFunction = lex.tok == TK_FUNCTION;
			next();
			String* name = isFunction ? expectIdentifier() : ss->constructorName;
			key = stringExp(name);
			em.toReg(key, k);
			functionBody(val, name, false);
			em.toReg(val, k + 1);
		}
		else if (lex.tok == '[')
		{
			next();
			commaExpr(key);
			expect(']');
			em.toReg(key, k);
			expect('=');
			expr(val);
			em.toReg(val, k + 1);
		}
		else
		{
			key = stringExp(expectIdentifier());
			em.toReg(key, k);
			expect('=');
			expr(val);
			em.toReg(val, k + 1);
		}
		em.classMember(r, k, hasAttrs, isStatic);
		if (lex.tok == ';')
			next();
	}
	next();
	// Releases every register above the class once all members have been emitted.
	em.setFreeRegister(r + 1);
	em.registerExp(e, r);
}

// Parses `(params) [: (outers)] body` and leaves the closure in `e`.
void Parser::functionBody(ExpDesc& e, String* name, bool isLambda)
{
	// Kept so that default values can be compiled in the enclosing function and closeFunction can
	// return to it.
	FuncState* parentFs = em.current();
	FuncState child;
	em.openFunction(child, name, false);
	expect('(');
	int defaultsBase = -1;
	int ndefaults = 0;
	while (lex.tok != ')')
	{
		if (lex.tok == TK_VARPARAMS)
		{
			// `...` must be the last parameter and cannot be combined with defaults.
			if (ndefaults > 0)
				error("function with default parameters cannot have variable number of "
				      "parameters");
			next();
			em.setVarargs();
			if (lex.tok != ')')
				error("expected ')'");
			break;
		}
		String* pname = expectIdentifier();
		em.addParameter(pname);
		if (lex.tok == '=')
		{
			next();
			// default values are evaluated by the enclosing function
			em.switchTo(parentFs);
			ExpDesc d;
			expr(d);
			int r = em.toNextReg(d);
			// Records the register of the first default. Later defaults are loaded with toNextReg
			// in the parent without freeing, so they follow it, and closeFunction receives the
			// base.
			if (defaultsBase < 0)
				defaultsBase = r;
			em.switchTo(&child);
			++ndefaults;
		}
		else if (ndefaults > 0)
		{
			// Once a parameter has a default, every later parameter needs one.
			error("expected '='");
		}
		if (lex.tok == ',')
			next();
		else if (lex.tok != ')')
			error("expected ')'");
	}
	next();
	em.setDefaults(ndefaults);
	// `: (a, b)` after the parameters declares names taken from the enclosing scope as free
	// variables.
	if (lex.tok == ':')
	{
		next();
		expect('(');
		while (lex.tok != ')')
		{
			em.declareOuter(expectIdentifier());
			if (lex.tok == ',')
				next();
		}
		next();
	}
	if (isLambda)
	{
		// A lambda `@(x) expr` has an expression body whose value is returned; other functions
		// take a single statement, usually a block.
		ExpDesc body;
		expr(body);
		em.returnExpression(body);
	}
	else
	{
		statement();
	}
	em.closeFunction(e, defaultsBase);
}

} // namespace tsq
