// Tenvara Squirrel: embedding interface of the script virtual machine.
//
// The host talks to a VM through a value stack. Positive stack indices count
// from the base of the current frame (1 is the first slot), negative ones from
// the top (-1 is the top value); 0 is never valid. Inside a native function,
// index 1 is `this`, 2.. are the arguments, followed by the native closure's
// free variables; tsq_get_top() is the total.
//
// Functions returning TsqResult give TSQ_OK (0) on success and TSQ_ERROR (-1)
// on failure; a failure leaves its message as the VM's last error
// (tsq_get_last_error). Unless said otherwise, a failing call leaves the stack
// as it was before the call.
#ifndef TSQ_H_INCLUDED
#define TSQ_H_INCLUDED

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

	typedef struct TsqVM TsqVM;

	typedef int32_t TsqInteger;
	typedef uint32_t TsqUnsigned;
	typedef float TsqFloat;
	typedef uint32_t TsqBool;
	typedef int32_t TsqResult;

#define TSQ_TRUE 1u
#define TSQ_FALSE 0u
#define TSQ_OK 0
#define TSQ_ERROR (-1)
#define TSQ_SUCCEEDED(r) ((r) >= 0)
#define TSQ_FAILED(r) ((r) < 0)

// Raw type bits; type masks of parameter checks are ORs of these.
#define TSQ_RT_NULL 0x00000001
#define TSQ_RT_INTEGER 0x00000002
#define TSQ_RT_FLOAT 0x00000004
#define TSQ_RT_BOOL 0x00000008
#define TSQ_RT_STRING 0x00000010
#define TSQ_RT_TABLE 0x00000020
#define TSQ_RT_ARRAY 0x00000040
#define TSQ_RT_USERDATA 0x00000080
#define TSQ_RT_CLOSURE 0x00000100
#define TSQ_RT_NATIVECLOSURE 0x00000200
#define TSQ_RT_GENERATOR 0x00000400
#define TSQ_RT_USERPOINTER 0x00000800
#define TSQ_RT_THREAD 0x00001000
#define TSQ_RT_FUNCPROTO 0x00002000
#define TSQ_RT_CLASS 0x00004000
#define TSQ_RT_INSTANCE 0x00008000
#define TSQ_RT_WEAKREF 0x00010000

// Property bits combined with the raw bits in TsqType.
#define TSQ_OBJ_REF_COUNTED 0x08000000
#define TSQ_OBJ_NUMERIC 0x04000000
#define TSQ_OBJ_DELEGABLE 0x02000000
#define TSQ_OBJ_CANBEFALSE 0x01000000

#define TSQ_RAW_TYPE(t) ((t)&0x00FFFFFF)

	typedef enum TsqType
	{
		TSQ_NULL = TSQ_RT_NULL | TSQ_OBJ_CANBEFALSE,
		TSQ_INTEGER = TSQ_RT_INTEGER | TSQ_OBJ_NUMERIC | TSQ_OBJ_CANBEFALSE,
		TSQ_FLOAT = TSQ_RT_FLOAT | TSQ_OBJ_NUMERIC | TSQ_OBJ_CANBEFALSE,
		TSQ_BOOL = TSQ_RT_BOOL | TSQ_OBJ_CANBEFALSE,
		TSQ_STRING = TSQ_RT_STRING | TSQ_OBJ_REF_COUNTED,
		TSQ_TABLE = TSQ_RT_TABLE | TSQ_OBJ_REF_COUNTED | TSQ_OBJ_DELEGABLE,
		TSQ_ARRAY = TSQ_RT_ARRAY | TSQ_OBJ_REF_COUNTED,
		TSQ_USERDATA = TSQ_RT_USERDATA | TSQ_OBJ_REF_COUNTED | TSQ_OBJ_DELEGABLE,
		TSQ_CLOSURE = TSQ_RT_CLOSURE | TSQ_OBJ_REF_COUNTED,
		TSQ_NATIVECLOSURE = TSQ_RT_NATIVECLOSURE | TSQ_OBJ_REF_COUNTED,
		TSQ_GENERATOR = TSQ_RT_GENERATOR | TSQ_OBJ_REF_COUNTED,
		TSQ_USERPOINTER = TSQ_RT_USERPOINTER,
		TSQ_THREAD = TSQ_RT_THREAD | TSQ_OBJ_REF_COUNTED,
		TSQ_FUNCPROTO = TSQ_RT_FUNCPROTO | TSQ_OBJ_REF_COUNTED,
		TSQ_CLASS = TSQ_RT_CLASS | TSQ_OBJ_REF_COUNTED,
		TSQ_INSTANCE = TSQ_RT_INSTANCE | TSQ_OBJ_REF_COUNTED | TSQ_OBJ_DELEGABLE,
		TSQ_WEAKREF = TSQ_RT_WEAKREF | TSQ_OBJ_REF_COUNTED
	} TsqType;

	// A script value named from host code. Copying it does not keep the value
	// alive; use tsq_add_ref / tsq_release for that.
	typedef struct TsqObject
	{
		TsqType type;
		union
		{
			TsqInteger i;
			TsqFloat f;
			void* p;
		} v;
	} TsqObject;

	// A native function: receives the VM and returns 1 (the value on top is the
	// result), 0 (the result is null), a negative value (raise the last error,
	// normally `return tsq_throw_error(v, "msg");`) or the value of
	// tsq_suspend_vm(v).
	typedef TsqInteger (*TsqNativeFn)(TsqVM* v);
	// Called when a userdata, instance or class is destroyed: with the block and
	// its size for a userdata, with the user pointer and the reserved size for an
	// instance (not called while the user pointer is null), with the type tag and
	// 0 for a class.
	typedef TsqInteger (*TsqReleaseHook)(void* p, TsqInteger size);
	typedef void (*TsqCompileErrorFn)(TsqVM* v, const char* desc, const char* source,
	                                  TsqInteger line, TsqInteger column);
	// printf-style print function; `print` calls it as f(v, "%s", text).
	typedef void (*TsqPrintFn)(TsqVM* v, const char* fmt, ...);
	// Supplies source characters one at a time; 0 ends the text.
	typedef TsqInteger (*TsqLexReadFn)(void* up);

	typedef struct TsqStackInfo
	{
		const char* funcname;
		const char* source;
		TsqInteger line;
	} TsqStackInfo;

	typedef struct TsqFunctionInfo
	{
		void* funcid;
		const char* name;
		const char* source;
	} TsqFunctionInfo;

	// One entry of a table of natives for tsq_register_functions; the table ends
	// with an entry whose name is NULL.
	typedef struct TsqRegFunction
	{
		const char* name;
		TsqNativeFn fn;
		TsqInteger nparamscheck;
		const char* typemask;
	} TsqRegFunction;

// nparamscheck value: the expected count is the number of typemask entries.
#define TSQ_MATCH_TYPEMASK_STRING (-99999)

	enum
	{
		TSQ_VMSTATE_IDLE = 0,
		TSQ_VMSTATE_RUNNING = 1,
		TSQ_VMSTATE_SUSPENDED = 2
	};

	// ---- VM lifetime and configuration --------------------------------------

	// New VM with root table, const table, registry and the base library in the
	// root table. `initialstack` is a size hint for the value stack.
	TsqVM* tsq_open(TsqInteger initialstack);
	// Destroys the VM, its threads and every object it owns.
	void tsq_close(TsqVM* v);
	// New thread sharing globals and handlers with `friendvm`; the thread object
	// is pushed on `friendvm`'s stack and its lifetime follows that value.
	TsqVM* tsq_new_thread(TsqVM* friendvm, TsqInteger initialstack);
	void tsq_set_foreign_ptr(TsqVM* v, void* p);
	void* tsq_get_foreign_ptr(TsqVM* v);
	// Print function used by `print` and the standard error reports (shared by threads).
	void tsq_set_print_func(TsqVM* v, TsqPrintFn f);
	TsqPrintFn tsq_get_print_func(TsqVM* v);
	void tsq_set_compile_error_handler(TsqVM* v, TsqCompileErrorFn f);
	TsqCompileErrorFn tsq_get_compile_error_handler(TsqVM* v);
	// Pops a closure (or null) and makes it the run-time error handler, called
	// with `this` = root table and the thrown value before the stack unwinds.
	void tsq_set_error_handler(TsqVM* v);
	// Pushes the current run-time error handler (or null).
	void tsq_get_error_handler(TsqVM* v);
	// Pops a closure (or null) as debug hook f(event, source, line, funcname).
	void tsq_set_debug_hook(TsqVM* v);
	// Line events for code compiled afterwards.
	void tsq_enable_debug_info(TsqVM* v, TsqBool enable);
	// Call the error handler also for exceptions that are caught.
	void tsq_notify_all_exceptions(TsqVM* v, TsqBool enable);
	// Runs the collector; returns the number of objects reclaimed.
	TsqInteger tsq_collect_garbage(TsqVM* v);
	// TSQ_VMSTATE_IDLE, _RUNNING or _SUSPENDED.
	TsqInteger tsq_get_vm_state(TsqVM* v);
	// Only as a native's return expression: suspends the VM (the outermost
	// tsq_call returns TSQ_OK with the VM suspended).
	TsqInteger tsq_suspend_vm(TsqVM* v);
	// Continues a suspended VM. `resumedret`: pop a value that becomes the result
	// of the suspended native call. `retval`: push the value the resumed code
	// returns. `throwerror`: raise the last error at the resume point instead.
	TsqResult tsq_wakeup_vm(TsqVM* v, TsqBool resumedret, TsqBool retval, TsqBool raiseerror,
	                        TsqBool throwerror);

	// ---- Stack ----------------------------------------------------------------

	TsqInteger tsq_get_top(TsqVM* v);
	// Pops down to `n` values or pushes nulls up to `n`.
	void tsq_set_top(TsqVM* v, TsqInteger n);
	// Pushes a copy of the value at `idx`.
	void tsq_push(TsqVM* v, TsqInteger idx);
	void tsq_pop(TsqVM* v, TsqInteger n);
	void tsq_pop_top(TsqVM* v);
	// Removes the value at `idx`, shifting the values above it down.
	void tsq_remove(TsqVM* v, TsqInteger idx);
	TsqResult tsq_reserve_stack(TsqVM* v, TsqInteger n);
	// Pushes on `dest` the value at `idx` of `src` (VMs of the same family).
	void tsq_move(TsqVM* dest, TsqVM* src, TsqInteger idx);
	// Three-way compare of the value at -1 with the value at -2 (>0: top greater).
	TsqInteger tsq_cmp(TsqVM* v);

	// ---- Pushing and reading values ----------------------------------------------

	void tsq_push_null(TsqVM* v);
	void tsq_push_integer(TsqVM* v, TsqInteger n);
	void tsq_push_float(TsqVM* v, TsqFloat f);
	void tsq_push_bool(TsqVM* v, TsqBool b);
	// Pushes a copy of `s`; len < 0 uses strlen. NULL pushes null.
	void tsq_push_string(TsqVM* v, const char* s, TsqInteger len);
	void tsq_push_user_pointer(TsqVM* v, void* p);
	void tsq_push_root_table(TsqVM* v);
	// A host-only table shared by the VM and its threads.
	void tsq_push_registry_table(TsqVM* v);
	void tsq_push_const_table(TsqVM* v);
	// Pop a table (root also accepts null) and install it.
	TsqResult tsq_set_root_table(TsqVM* v);
	TsqResult tsq_set_const_table(TsqVM* v);
	void tsq_push_object(TsqVM* v, TsqObject obj);

	TsqType tsq_get_type(TsqVM* v, TsqInteger idx);
	// String length, slot count, array length, userdata size, class/instance user
	// data size; other types fail (-1).
	TsqInteger tsq_get_size(TsqVM* v, TsqInteger idx);
	// Integers, and floats truncated.
	TsqResult tsq_get_integer(TsqVM* v, TsqInteger idx, TsqInteger* i);
	// Floats, and integers converted.
	TsqResult tsq_get_float(TsqVM* v, TsqInteger idx, TsqFloat* f);
	TsqResult tsq_get_bool(TsqVM* v, TsqInteger idx, TsqBool* b);
	// Strings only; the text stays valid while the string value lives. It is
	// zero-terminated; tsq_get_size gives the length (strings may contain NUL).
	TsqResult tsq_get_string(TsqVM* v, TsqInteger idx, const char** s);
	TsqResult tsq_get_user_pointer(TsqVM* v, TsqInteger idx, void** p);
	// Block pointer and type tag of a userdata (typetag may be NULL).
	TsqResult tsq_get_userdata(TsqVM* v, TsqInteger idx, void** p, void** typetag);
	TsqResult tsq_get_thread(TsqVM* v, TsqInteger idx, TsqVM** thread);
	// Pushes the text of the value at `idx` (calls _tostring). Fails only when
	// the VM cannot run the metamethod.
	TsqResult tsq_to_string(TsqVM* v, TsqInteger idx);
	// Truthiness of the value at `idx`.
	void tsq_to_bool(TsqVM* v, TsqInteger idx, TsqBool* b);
	// VM-owned buffer of at least `minsize` bytes, valid until the next call.
	char* tsq_get_scratchpad(TsqVM* v, TsqInteger minsize);

	// ---- Creating objects --------------------------------------------------------

	void tsq_new_table(TsqVM* v);
	void tsq_new_array(TsqVM* v, TsqInteger size);
	// Pushes a userdata with a zeroed block of `size` bytes; returns the block.
	void* tsq_new_userdata(TsqVM* v, TsqUnsigned size);
	// Pops `nfree` values as free variables (the top becomes free variable 0)
	// and pushes a native closure for `fn`.
	void tsq_new_closure(TsqVM* v, TsqNativeFn fn, TsqUnsigned nfree);
	// On the native closure at the top: nparamscheck > 0 exact count (with
	// `this`), < 0 minimum count, 0 no count check, TSQ_MATCH_TYPEMASK_STRING the
	// number of typemask entries. typemask: one entry per parameter from `this`,
	// letters o i f n s t a u c b g p v x y r . joined by '|' (may be NULL).
	TsqResult tsq_set_params_check(TsqVM* v, TsqInteger nparamscheck, const char* typemask);
	TsqResult tsq_set_native_closure_name(TsqVM* v, TsqInteger idx, const char* name);
	// Pops an environment (table, class or instance) and pushes a copy of the
	// closure at `idx` bound to it.
	TsqResult tsq_bind_env(TsqVM* v, TsqInteger idx);
	// If `hasbase`, pops the base class. Pushes a new class.
	TsqResult tsq_new_class(TsqVM* v, TsqBool hasbase);
	// Pushes an instance of the class at `idx` without running its constructor.
	TsqResult tsq_create_instance(TsqVM* v, TsqInteger idx);
	TsqResult tsq_set_instance_up(TsqVM* v, TsqInteger idx, void* p);
	// With a nonzero typetag, fails unless the instance's class or a base
	// carries that tag.
	TsqResult tsq_get_instance_up(TsqVM* v, TsqInteger idx, void** p, void* typetag);
	// Type tag of a userdata or class.
	TsqResult tsq_set_type_tag(TsqVM* v, TsqInteger idx, void* typetag);
	// Userdata and class tag; instances report their class's tag.
	TsqResult tsq_get_type_tag(TsqVM* v, TsqInteger idx, void** typetag);
	// Reserves `size` zeroed bytes in each instance of the class; the instance's
	// user pointer then points at them.
	TsqResult tsq_set_class_ud_size(TsqVM* v, TsqInteger idx, TsqInteger size);
	TsqResult tsq_set_release_hook(TsqVM* v, TsqInteger idx, TsqReleaseHook hook);
	TsqResult tsq_get_class(TsqVM* v, TsqInteger idx);
	TsqResult tsq_get_base(TsqVM* v, TsqInteger idx);
	// Instance at -1 against class at -2.
	TsqBool tsq_instance_of(TsqVM* v);
	// Class at `idx`; pops value and key (key null = class level); pushes the
	// previous attributes.
	TsqResult tsq_set_attributes(TsqVM* v, TsqInteger idx);
	// Class at `idx`; pops the key; pushes its attributes.
	TsqResult tsq_get_attributes(TsqVM* v, TsqInteger idx);
	// Weak reference to the value at `idx` (scalars push themselves).
	void tsq_weak_ref(TsqVM* v, TsqInteger idx);
	TsqResult tsq_get_weak_ref_val(TsqVM* v, TsqInteger idx);
	TsqResult tsq_get_default_delegate(TsqVM* v, TsqType type);
	TsqResult tsq_clone(TsqVM* v, TsqInteger idx);

	// ---- Tables, arrays, classes ---------------------------------------------------

	// Table or class at `idx`; pops value and key and creates the slot (new-slot
	// semantics); `bstatic` makes a static class member.
	TsqResult tsq_new_slot(TsqVM* v, TsqInteger idx, TsqBool bstatic);
	// Pops value and key, assignment semantics.
	TsqResult tsq_set(TsqVM* v, TsqInteger idx);
	// Pops the key, pushes the value (get semantics with delegates and default
	// delegates). On failure the key is popped and nothing is pushed.
	TsqResult tsq_get(TsqVM* v, TsqInteger idx);
	TsqResult tsq_raw_get(TsqVM* v, TsqInteger idx);
	TsqResult tsq_raw_set(TsqVM* v, TsqInteger idx);
	// Pops the key; pushes the removed value if `pushval`.
	TsqResult tsq_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval);
	TsqResult tsq_raw_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval);
	// Pops a table or null as delegate of the table/userdata at `idx`.
	TsqResult tsq_set_delegate(TsqVM* v, TsqInteger idx);
	TsqResult tsq_get_delegate(TsqVM* v, TsqInteger idx);
	// Iteration: push null as iterator, then every successful call pushes key and
	// value (pop both before the next call). Fails at the end, leaving the
	// iterator for the caller to pop.
	TsqResult tsq_next(TsqVM* v, TsqInteger idx);
	TsqResult tsq_clear(TsqVM* v, TsqInteger idx);
	// Pops a value and appends it to the array at `idx`.
	TsqResult tsq_array_append(TsqVM* v, TsqInteger idx);
	TsqResult tsq_array_pop(TsqVM* v, TsqInteger idx, TsqBool pushval);
	TsqResult tsq_array_resize(TsqVM* v, TsqInteger idx, TsqInteger newsize);
	TsqResult tsq_array_reverse(TsqVM* v, TsqInteger idx);
	TsqResult tsq_array_remove(TsqVM* v, TsqInteger idx, TsqInteger itemidx);
	// Pops a value and inserts it before position `destpos`.
	TsqResult tsq_array_insert(TsqVM* v, TsqInteger idx, TsqInteger destpos);
	// Parameter count (with `this`) and free-variable count of a closure.
	TsqResult tsq_get_closure_info(TsqVM* v, TsqInteger idx, TsqUnsigned* nparams,
	                               TsqUnsigned* nfreevars);
	// Pushes free variable `nval` of the closure at `idx`; returns its name
	// (NULL if there is none; native free variables are named "@NATIVE").
	const char* tsq_get_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval);
	// Pops a value into free variable `nval`.
	TsqResult tsq_set_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval);
	// Registers natives into the table at the top of the stack.
	void tsq_register_functions(TsqVM* v, const TsqRegFunction* fns);

	// ---- Compiling and calling -----------------------------------------------

	// Compiles source text supplied by `readfn`. On success pushes the chunk's
	// closure; on failure calls the compiler error handler (if `raiseerror`),
	// sets the last error to the message and pushes nothing.
	TsqResult tsq_compile(TsqVM* v, TsqLexReadFn readfn, void* up, const char* sourcename,
	                      TsqBool raiseerror);
	// A UTF-8 byte-order mark at the start of the buffer is skipped.
	TsqResult tsq_compile_buffer(TsqVM* v, const char* s, TsqInteger size, const char* sourcename,
	                             TsqBool raiseerror);
	// Stack: ..., f, this, arg1 .. arg(nparams-1). Pops the nparams values,
	// leaves f, pushes the result if `retval`. On error the run-time error
	// handler runs first (if `raiseerror`) and nothing is pushed.
	TsqResult tsq_call(TsqVM* v, TsqInteger nparams, TsqBool retval, TsqBool raiseerror);
	// Resumes the generator at the top; pushes the yielded value if `retval`.
	TsqResult tsq_resume(TsqVM* v, TsqBool retval, TsqBool raiseerror);
	// Sets the last error to `msg` and returns TSQ_ERROR (a native returns it).
	TsqResult tsq_throw_error(TsqVM* v, const char* msg);
	// Pops a value and makes it the last error; returns TSQ_ERROR.
	TsqResult tsq_throw_object(TsqVM* v);
	void tsq_get_last_error(TsqVM* v);
	void tsq_reset_error(TsqVM* v);

	// ---- Debugging ---------------------------------------------------------------

	// Call level `level` (0 = innermost). Native frames report source "NATIVE"
	// and line -1.
	TsqResult tsq_stack_infos(TsqVM* v, TsqInteger level, TsqStackInfo* si);
	// Pushes the `nseq`-th visible variable of a script frame (free variables,
	// then live locals, most recent scope first) and returns its name; NULL when
	// exhausted or for native frames.
	const char* tsq_get_local(TsqVM* v, TsqUnsigned level, TsqUnsigned nseq);
	TsqResult tsq_get_function_info(TsqVM* v, TsqInteger level, TsqFunctionInfo* fi);

	// ---- Host references -------------------------------------------------------

	TsqResult tsq_get_stack_obj(TsqVM* v, TsqInteger idx, TsqObject* po);
	// Keeps the object alive until the matching tsq_release (counted).
	void tsq_add_ref(TsqVM* v, TsqObject* po);
	// Returns true when the last host reference went away.
	TsqBool tsq_release(TsqVM* v, TsqObject* po);
	void tsq_reset_object(TsqObject* po);
	const char* tsq_obj_to_string(const TsqObject* o);
	TsqInteger tsq_obj_to_integer(const TsqObject* o);
	TsqFloat tsq_obj_to_float(const TsqObject* o);
	TsqBool tsq_obj_to_bool(const TsqObject* o);
	TsqResult tsq_get_obj_type_tag(const TsqObject* o, void** typetag);

#ifdef __cplusplus
}
#endif

#endif
