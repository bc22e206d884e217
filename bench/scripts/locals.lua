-- Calls of a function that declares two int locals: s = (s + g(i, 5)) % 1000003
-- for every i below N, N = 500000 unless given as arg[1].
local n = tonumber(arg[1]) or 500000

local function g(a, b)
    local t = a * b
    local u = t % 13
    return u + a
end

local s = 0
for i = 0, n - 1 do
    s = (s + g(i, 5)) % 1000003
end

print(s)
