// a compile error reports source, line and column on stderr; nothing runs
print("never")
local a = 1 local b = 2
