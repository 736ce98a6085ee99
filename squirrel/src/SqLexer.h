// Tokenizer of the script language.
#pragma once

#include "SqObjects.h"

#include <string>

namespace tsq
{

enum Token
{
	TK_EOF = 0,
	// single characters use their own code (1..255)
	TK_IDENTIFIER = 256,
	TK_STRING_LITERAL,
	TK_INTEGER,
	TK_FLOAT,
	TK_EQ,
	TK_NE,
	TK_LE,
	TK_GE,
	TK_AND,
	TK_OR,
	TK_NEWSLOT,
	TK_PLUSEQ,
	TK_MINUSEQ,
	TK_MULEQ,
	TK_DIVEQ,
	TK_MODEQ,
	TK_PLUSPLUS,
	TK_MINUSMINUS,
	TK_SHIFTL,
	TK_SHIFTR,
	TK_USHIFTR,
	TK_DOUBLE_COLON,
	TK_VARPARAMS,
	TK_ATTR_OPEN,
	TK_ATTR_CLOSE,
	TK_3WAYCMP,
	// keywords
	TK_BREAK,
	TK_CASE,
	TK_CATCH,
	TK_CLASS,
	TK_CLONE,
	TK_CONST,
	TK_CONSTRUCTOR,
	TK_CONTINUE,
	TK_DEFAULT,
	TK_DELEGATE,
	TK_DELETE,
	TK_DO,
	TK_ELSE,
	TK_ENUM,
	TK_EXTENDS,
	TK_FALSE,
	TK_FOR,
	TK_FOREACH,
	TK_FUNCTION,
	TK_IF,
	TK_IN,
	TK_INSTANCEOF,
	TK_LOCAL,
	TK_NULL,
	TK_PARENT,
	TK_RESUME,
	TK_RETURN,
	TK_STATIC,
	TK_SWITCH,
	TK_THIS,
	TK_THROW,
	TK_TRUE,
	TK_TRY,
	TK_TYPEOF,
	TK_VARGC,
	TK_VARGV,
	TK_WHILE,
	TK_YIELD,
};

// Compile errors are reported by throwing this.
struct CompileError
{
	std::string msg;
};

// The longest string literal, as long as the longest string a script can build.
const size_t MAX_LITERAL_LENGTH = (size_t)1 << 26;

class Lexer
{
public:
	Lexer(TsqLexReadFn readfn, void* up);
	int next(); // reads the next token into `tok`

	int tok = 0;
	int prevTok = 0;
	bool newlineBefore = false; // a newline separates this token from the previous one
	std::string sval;           // identifier / string literal text
	TsqInteger ival = 0;
	TsqFloat fval = 0;
	int line = 1;
	int column = 1;
	int tokLine = 1;
	int tokColumn = 1;

	static const char* tokenText(int tok);
	[[noreturn]] void error(const std::string& msg);

private:
	void readChar();
	int lex();
	void readString(int delim, bool verbatim);
	void readNumber();
	void blockComment();
	int keyword(const std::string& s);

	TsqLexReadFn readfn;
	void* up;
	int cur = 0;
};

} // namespace tsq
