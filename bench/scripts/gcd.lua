-- Recursion with two parameters: Euclid's gcd of i * 7919 and 104728 for
-- i = 1 .. N-1 (N = 100000 unless given as arg[1]), summed modulo 1000003.
local n = tonumber(arg[1]) or 100000

local function gcd(a, b)
    if b == 0 then
        return a
    end
    return gcd(b, a % b)
end

local s = 0
for i = 1, n - 1 do
    s = (s + gcd(i * 7919, 104728)) % 1000003
end
print(s)
