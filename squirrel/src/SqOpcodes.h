// Instruction set of the register machine.
//
// Every instruction is 8 bytes: opcode, flags, a 16-bit operand `a` (usually
// the target register) and either two 16-bit operands `b`, `c` or a 32-bit
// operand `sbx`/`bx`. Operands marked RK are a register, or a constant of the
// function when bit 15 is set.
#pragma once

namespace tsq
{

enum
{
	RK_CONST = 0x8000,
	NO_REG = 0xFFFF,
	MAX_CONSTS = 0x7FFF,
	MAX_REGS = 0x7F00
};

// clang-format off
#define TSQ_OPCODES(X) \
	X(LOADK)       /* R[a] = K[b] */ \
	X(LOADINT)     /* R[a] = sbx */ \
	X(LOADFLOAT)   /* R[a] = float with bits bx */ \
	X(LOADNULL)    /* R[a .. a+b) = null */ \
	X(LOADBOOL)    /* R[a] = b != 0 */ \
	X(LOADROOT)    /* R[a] = root table */ \
	X(MOVE)        /* R[a] = R[b] */ \
	X(GETOUTER)    /* R[a] = free variable b */ \
	X(VARGC)       /* R[a] = number of extra arguments */ \
	X(GETVARGV)    /* R[a] = extra argument RK[b] */ \
	X(NEWTABLE)    /* R[a] = {} */ \
	X(NEWARRAY)    /* R[a] = [], capacity b */ \
	X(APPEND)      /* R[a].append(RK[b]) */ \
	X(GET)         /* R[a] = R[b][RK[c]] */ \
	X(GETENV)      /* R[a] = this[K[b]], falling back to the root table */ \
	X(PREPCALL)    /* R[a] = R[b][RK[c]]; R[a+1] = the `this` for calling it */ \
	X(SET)         /* R[a][RK[b]] = RK[c] */ \
	X(SETENV)      /* this[K[c]] = RK[b], falling back to an existing root slot */ \
	X(NEWSLOT)     /* R[a][RK[b]] <- RK[c] */ \
	X(NEWMEMBER)   /* class R[a]: key R[b], value R[b+1], attributes R[b+2]; flags 1 = static */ \
	X(DELETE)      /* R[a] = delete R[b][RK[c]] */ \
	X(ADD) \
	X(SUB) \
	X(MUL) \
	X(DIV) \
	X(MOD)         /* R[a] = RK[b] op RK[c] */ \
	X(BAND) \
	X(BOR) \
	X(BXOR) \
	X(SHL) \
	X(SHR) \
	X(USHR) \
	X(EQ) \
	X(NE) \
	X(LT) \
	X(LE) \
	X(GT) \
	X(GE) \
	X(CMP3) \
	X(JLT) \
	X(JLE) \
	X(JGT) \
	X(JGE) \
	X(JEQ) \
	X(JNE)         /* if RK[b] op RK[c], skip the next instruction (a JMP) */ \
	X(NOT) \
	X(NEG) \
	X(BNOT) \
	X(TYPEOF) \
	X(CLONE) \
	X(RESUME)      /* R[a] = op R[b] */ \
	X(INSTANCEOF)  /* R[a] = RK[b] instanceof RK[c] */ \
	X(IN)          /* R[a] = RK[b] in RK[c] */ \
	X(JMP)         /* pc += sbx */ \
	X(JZ)          /* if !R[a] pc += sbx */ \
	X(JNZ)         /* if R[a] pc += sbx */ \
	X(CALL)        /* R[a] = R[b](R[b+1] .. R[b+c]) */ \
	X(TAILCALL)    /* return R[b](R[b+1] .. R[b+c]) */ \
	X(RETURN)      /* return R[a] (flags 1) or null */ \
	X(CLOSURE)     /* R[a] = closure of proto b, default values from R[c] */ \
	X(NEWCLASS)    /* R[a] = class extends R[b] (NO_REG: none), attributes R[c] */ \
	X(YIELD)       /* yield R[a] (flags 1) or null */ \
	X(FOREACH)     /* step the iteration R[a] (container), R[a+1] (state), R[a+2] key, R[a+3] value; done: pc += sbx */ \
	X(POSTFOREACH) /* a generator that returned ends the loop: pc += sbx */ \
	X(PUSHTRAP)    /* install a handler at pc + sbx, error into R[a] */ \
	X(POPTRAP)     /* remove a handlers */ \
	X(THROW)       /* throw R[a] */ \
	X(DELEGATE)    /* R[a] = delegate R[b] : R[c] */ \
	X(PARENT)      /* R[a] = R[b].parent */ \
	X(LINE)        /* debug hook line event */
// clang-format on

enum OpCode
{
#define TSQ_ENUM_OP(n) OP_##n,
	TSQ_OPCODES(TSQ_ENUM_OP)
#undef TSQ_ENUM_OP
	    OP_COUNT
};

} // namespace tsq
