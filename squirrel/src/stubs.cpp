// Temporary entry points; replaced by the VM implementation.
#include "tsq.h"

// Ignores the requested initial stack size and returns a null pointer, so every later call in this
// file gets a null TsqVM, and none of them dereferences it.
TsqVM* tsq_open(TsqInteger initialstack) { return 0; }
// Does nothing with v, so passing the null pointer from tsq_open returns at once.
void tsq_close(TsqVM* v) {  }
// Like tsq_open, returns null whatever friendvm is, so no thread shares the friend's state.
TsqVM* tsq_new_thread(TsqVM* friendvm, TsqInteger initialstack) { return 0; }
void tsq_set_foreign_ptr(TsqVM* v, void* p) {  }
// Returns null even after tsq_set_foreign_ptr, because that setter stores nothing;
// TsqVM::foreignPtr is neither written nor read here.
void* tsq_get_foreign_ptr(TsqVM* v) { return 0; }
void tsq_set_print_func(TsqVM* v, TsqPrintFn f) {  }
// Returns null even after tsq_set_print_func, since that setter keeps no function.
TsqPrintFn tsq_get_print_func(TsqVM* v) { return 0; }
void tsq_set_compile_error_handler(TsqVM* v, TsqCompileErrorFn f) {  }
TsqCompileErrorFn tsq_get_compile_error_handler(TsqVM* v) { return 0; }
void tsq_set_error_handler(TsqVM* v) {  }
void tsq_set_debug_hook(TsqVM* v) {  }
void tsq_enable_debug_info(TsqVM* v, TsqBool enable) {  }
void tsq_notify_all_exceptions(TsqVM* v, TsqBool enable) {  }
// Reports zero whatever the heap holds, and no collection runs.
TsqInteger tsq_collect_garbage(TsqVM* v) { return 0; }
// Returns 0 for every VM without reading suspendPending or nativeDepth.
TsqInteger tsq_get_vm_state(TsqVM* v) { return 0; }
TsqInteger tsq_suspend_vm(TsqVM* v) { return 0; }
// Ignores all four flags and returns TSQ_ERROR, so a caller that tests for TSQ_ERROR always takes
// its failure path.
TsqResult tsq_wakeup_vm(TsqVM* v, TsqBool resumedret, TsqBool retval, TsqBool raiseerror, TsqBool throwerror) { return TSQ_ERROR; }
// Reports an empty stack (0) whatever was pushed; the push functions below store nothing, so this
// count agrees with them.
TsqInteger tsq_get_top(TsqVM* v) { return 0; }
void tsq_set_top(TsqVM* v, TsqInteger n) {  }
void tsq_push(TsqVM* v, TsqInteger idx) {  }
void tsq_pop(TsqVM* v, TsqInteger n) {  }
void tsq_pop_top(TsqVM* v) {  }
void tsq_remove(TsqVM* v, TsqInteger idx) {  }
// Fails with TSQ_ERROR for every n, including zero or negative, and reserves no room.
TsqResult tsq_reserve_stack(TsqVM* v, TsqInteger n) { return TSQ_ERROR; }
void tsq_move(TsqVM* dest, TsqVM* src, TsqInteger idx) {  }
TsqInteger tsq_cmp(TsqVM* v) { return 0; }
// Pushes nothing, so a following tsq_get_top still reads 0.
void tsq_push_null(TsqVM* v) {  }
void tsq_push_integer(TsqVM* v, TsqInteger n) {  }
void tsq_push_float(TsqVM* v, TsqFloat f) {  }
void tsq_push_bool(TsqVM* v, TsqBool b) {  }
void tsq_push_string(TsqVM* v, const char* s, TsqInteger len) {  }
void tsq_push_user_pointer(TsqVM* v, void* p) {  }
void tsq_push_root_table(TsqVM* v) {  }
void tsq_push_registry_table(TsqVM* v) {  }
void tsq_push_const_table(TsqVM* v) {  }
TsqResult tsq_set_root_table(TsqVM* v) { return TSQ_ERROR; }
TsqResult tsq_set_const_table(TsqVM* v) { return TSQ_ERROR; }
void tsq_push_object(TsqVM* v, TsqObject obj) {  }
// Reports TSQ_NULL for every index, valid or not, which matches the empty stack that tsq_get_top
// reports.
TsqType tsq_get_type(TsqVM* v, TsqInteger idx) { return TSQ_NULL; }
TsqInteger tsq_get_size(TsqVM* v, TsqInteger idx) { return 0; }
// Returns TSQ_ERROR and leaves *i unwritten, so callers must check the result before reading i;
// the float, bool, string, user pointer, userdata and thread getters below behave the same way.
TsqResult tsq_get_integer(TsqVM* v, TsqInteger idx, TsqInteger* i) { return TSQ_ERROR; }
TsqResult tsq_get_float(TsqVM* v, TsqInteger idx, TsqFloat* f) { return TSQ_ERROR; }
TsqResult tsq_get_bool(TsqVM* v, TsqInteger idx, TsqBool* b) { return TSQ_ERROR; }
TsqResult tsq_get_string(TsqVM* v, TsqInteger idx, const char** s) { return TSQ_ERROR; }
TsqResult tsq_get_user_pointer(TsqVM* v, TsqInteger idx, void** p) { return TSQ_ERROR; }
TsqResult tsq_get_userdata(TsqVM* v, TsqInteger idx, void** p, void** typetag) { return TSQ_ERROR; }
TsqResult tsq_get_thread(TsqVM* v, TsqInteger idx, TsqVM** thread) { return TSQ_ERROR; }
TsqResult tsq_to_string(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
// Returns nothing and leaves *b unwritten, so unlike the getters above it gives no result to
// detect this; the caller's variable keeps whatever it held.
void tsq_to_bool(TsqVM* v, TsqInteger idx, TsqBool* b) {  }
// Returns null for any minsize and leaves the TsqVM::scratch buffer untouched.
char* tsq_get_scratchpad(TsqVM* v, TsqInteger minsize) { return 0; }
void tsq_new_table(TsqVM* v) {  }
void tsq_new_array(TsqVM* v, TsqInteger size) {  }
// Returns null for every size, so a caller must check the pointer before writing into the block.
void* tsq_new_userdata(TsqVM* v, TsqUnsigned size) { return 0; }
// Creates no closure, ignores nfree and pops nothing, so the stack top is unchanged.
void tsq_new_closure(TsqVM* v, TsqNativeFn fn, TsqUnsigned nfree) {  }
TsqResult tsq_set_params_check(TsqVM* v, TsqInteger nparamscheck, const char* typemask) { return TSQ_ERROR; }
TsqResult tsq_set_native_closure_name(TsqVM* v, TsqInteger idx, const char* name) { return TSQ_ERROR; }
TsqResult tsq_bind_env(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_new_class(TsqVM* v, TsqBool hasbase) { return TSQ_ERROR; }
TsqResult tsq_create_instance(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_set_instance_up(TsqVM* v, TsqInteger idx, void* p) { return TSQ_ERROR; }
TsqResult tsq_get_instance_up(TsqVM* v, TsqInteger idx, void** p, void* typetag) { return TSQ_ERROR; }
TsqResult tsq_set_type_tag(TsqVM* v, TsqInteger idx, void* typetag) { return TSQ_ERROR; }
TsqResult tsq_get_type_tag(TsqVM* v, TsqInteger idx, void** typetag) { return TSQ_ERROR; }
TsqResult tsq_set_class_ud_size(TsqVM* v, TsqInteger idx, TsqInteger size) { return TSQ_ERROR; }
TsqResult tsq_set_release_hook(TsqVM* v, TsqInteger idx, TsqReleaseHook hook) { return TSQ_ERROR; }
TsqResult tsq_get_class(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_get_base(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqBool tsq_instance_of(TsqVM* v) { return 0; }
TsqResult tsq_set_attributes(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_get_attributes(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
void tsq_weak_ref(TsqVM* v, TsqInteger idx) {  }
TsqResult tsq_get_weak_ref_val(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_get_default_delegate(TsqVM* v, TsqType type) { return TSQ_ERROR; }
TsqResult tsq_clone(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
// Each table, slot and array operation from here to tsq_array_insert returns TSQ_ERROR without
// touching the stack, so no argument is popped and no value is pushed, even when pushval is true.
TsqResult tsq_new_slot(TsqVM* v, TsqInteger idx, TsqBool bstatic) { return TSQ_ERROR; }
TsqResult tsq_set(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_get(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_raw_get(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_raw_set(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval) { return TSQ_ERROR; }
TsqResult tsq_raw_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval) { return TSQ_ERROR; }
TsqResult tsq_set_delegate(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_get_delegate(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_next(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_clear(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_array_append(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_array_pop(TsqVM* v, TsqInteger idx, TsqBool pushval) { return TSQ_ERROR; }
TsqResult tsq_array_resize(TsqVM* v, TsqInteger idx, TsqInteger newsize) { return TSQ_ERROR; }
TsqResult tsq_array_reverse(TsqVM* v, TsqInteger idx) { return TSQ_ERROR; }
TsqResult tsq_array_remove(TsqVM* v, TsqInteger idx, TsqInteger itemidx) { return TSQ_ERROR; }
TsqResult tsq_array_insert(TsqVM* v, TsqInteger idx, TsqInteger destpos) { return TSQ_ERROR; }
// Returns TSQ_ERROR and leaves *nparams and *nfreevars unwritten.
TsqResult tsq_get_closure_info(TsqVM* v, TsqInteger idx, TsqUnsigned* nparams, TsqUnsigned* nfreevars) { return TSQ_ERROR; }
// Returns a null name for every index and nval.
const char* tsq_get_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval) { return 0; }
TsqResult tsq_set_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval) { return TSQ_ERROR; }
void tsq_register_functions(TsqVM* v, const TsqRegFunction* fns) {  }
// Invokes neither the read callback nor up, reports TSQ_ERROR whatever raiseerror says, and pushes
// no closure.
TsqResult tsq_compile(TsqVM* v, TsqLexReadFn readfn, void* up, const char* sourcename, TsqBool raiseerror) { return TSQ_ERROR; }
TsqResult tsq_compile_buffer(TsqVM* v, const char* s, TsqInteger size, const char* sourcename, TsqBool raiseerror) { return TSQ_ERROR; }
// Calls nothing: retval and raiseerror are ignored and the result is TSQ_ERROR. No arguments are
// popped, unlike TsqVM::call, which pops them and stores a result.
TsqResult tsq_call(TsqVM* v, TsqInteger nparams, TsqBool retval, TsqBool raiseerror) { return TSQ_ERROR; }
TsqResult tsq_resume(TsqVM* v, TsqBool retval, TsqBool raiseerror) { return TSQ_ERROR; }
// Records no message in lastError and returns TSQ_ERROR.
TsqResult tsq_throw_error(TsqVM* v, const char* msg) { return TSQ_ERROR; }
TsqResult tsq_throw_object(TsqVM* v) { return TSQ_ERROR; }
void tsq_get_last_error(TsqVM* v) {  }
void tsq_reset_error(TsqVM* v) {  }
// Fails for every level and leaves *si unwritten.
TsqResult tsq_stack_infos(TsqVM* v, TsqInteger level, TsqStackInfo* si) { return TSQ_ERROR; }
const char* tsq_get_local(TsqVM* v, TsqUnsigned level, TsqUnsigned nseq) { return 0; }
TsqResult tsq_get_function_info(TsqVM* v, TsqInteger level, TsqFunctionInfo* fi) { return TSQ_ERROR; }
TsqResult tsq_get_stack_obj(TsqVM* v, TsqInteger idx, TsqObject* po) { return TSQ_ERROR; }
void tsq_add_ref(TsqVM* v, TsqObject* po) {  }
// Returns 0 (false) and leaves *po as it is.
TsqBool tsq_release(TsqVM* v, TsqObject* po) { return 0; }
void tsq_reset_object(TsqObject* po) {  }
// Returns a null string for any object, including one that holds a string.
const char* tsq_obj_to_string(const TsqObject* o) { return 0; }
// Returns 0 for any object and never converts a float through floatToInt.
TsqInteger tsq_obj_to_integer(const TsqObject* o) { return 0; }
TsqFloat tsq_obj_to_float(const TsqObject* o) { return 0; }
TsqBool tsq_obj_to_bool(const TsqObject* o) { return 0; }
// Returns TSQ_ERROR and leaves *typetag unwritten.
TsqResult tsq_get_obj_type_tag(const TsqObject* o, void** typetag) { return TSQ_ERROR; }
