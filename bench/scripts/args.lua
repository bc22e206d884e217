-- Calls with three arguments: N calls (N = 1000000 unless given as arg[1]) of a
-- function of three ints, summed modulo 1000003.
local n = tonumber(arg[1]) or 1000000

local function f(a, b, c)
    return a + b * c
end

local s = 0
for i = 0, n - 1 do
    s = (s + f(i, 3, 7)) % 1000003
end
print(s)
