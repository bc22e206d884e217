-- Method calls on an object variable: N calls (N = 1000000 unless given as
-- arg[1]) of a method that adds its argument to a member.
local n = tonumber(arg[1]) or 1000000

local Counter = {}
Counter.__index = Counter

function Counter:add(v)
    self.total = self.total + v
end

local c = setmetatable({ total = 0 }, Counter)
for i = 0, n - 1 do
    c:add(i & 7)
end
print(c.total)
