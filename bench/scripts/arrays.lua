-- Array indexing: the sieve of Eratosthenes over the ints below N (N = 500000
-- unless given as arg[1]), then the count of primes. Lua's arrays start at 1, so
-- the int i is at index i + 1.
local n = tonumber(arg[1]) or 500000

local composite = {}
for i = 1, n do
    composite[i] = 0
end

local count = 0
for i = 2, n - 1 do
    if composite[i + 1] == 0 then
        count = count + 1
        for j = i + i, n - 1, i do
            composite[j + 1] = 1
        end
    end
end

print(count)
