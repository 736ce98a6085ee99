// a compile error: one report line naming source, line and column
print("never printed")
local a = 1
local = 2
