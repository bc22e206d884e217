-- Recursive calls: fib(N) by the naive recursion, N = 27 unless given as arg[1].
local n = tonumber(arg[1]) or 27

local function fib(k)
    if k < 2 then
        return k
    end
    return fib(k - 1) + fib(k - 2)
end

print(fib(n))
