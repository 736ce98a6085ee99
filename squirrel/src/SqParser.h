// Recursive-descent parser of the script language. It reads tokens, checks the grammar
// and describes what it read to the code emitter, which alone produces instructions.
#pragma once

#include "SqCodeEmitter.h"
#include "SqLexer.h"

namespace tsq
{

struct SharedState;

class Parser
{
public:
	Parser(SharedState* ss, TsqLexReadFn readfn, void* up, const char* source,
	       Table* session = nullptr);

	// Compiles a whole chunk; constants and enums go to the shared const table.
	FuncProto* compileChunk();

	Lexer lex;

private:
	struct DepthGuard
	{
		Parser* p;
		explicit DepthGuard(Parser* p);
		~DepthGuard() { --p->depth; }
	};

	[[noreturn]] void error(const std::string& msg) { lex.error(msg); }
	void next();
	void expect(int tok);
	String* expectIdentifier();
	void endOfStatement(bool allowCase);
	bool atStatementEnd() const;

	void statements();
	void block();
	void closeBlock();
	void scopedStatement();
	void statement();
	int condJumpFalse();
	void ifStatement();
	void whileStatement();
	void doWhileStatement();
	void forStatement();
	void foreachStatement();
	void switchStatement();
	void breakContinue(bool isBreak);
	void localStatement();
	void returnStatement();
	void functionStatement();
	void classStatement();
	Value scalarConstant();
	void constStatement();
	void enumStatement();
	void tryStatement();

	void commaExpr(ExpDesc& e);
	void checkAssignable(const ExpDesc& e, bool newslot);
	void expr(ExpDesc& e);
	void binary(ExpDesc& e, int minPrec);
	void unary(ExpDesc& e);
	void postfix(ExpDesc& e);
	void callExpr(ExpDesc& e);
	void identifier(ExpDesc& e, String* name);
	void primary(ExpDesc& e);
	void arrayConstructor(ExpDesc& e);
	void tableConstructor(ExpDesc& e);
	int attributes();
	void classBody(ExpDesc& e);
	void functionBody(ExpDesc& e, String* name, bool isLambda);

	bool sessionLocal(String* name, ExpDesc& e);
	void sessionLocalStatement();

	SharedState* ss;
	CodeEmitter em;
	int depth = 0;
	int statementDepth = 0;
	Table* session;                       // slots of an interactive session's locals
	std::vector<String*> sessionDeclared; // session locals declared by this chunk
};

} // namespace tsq
