-- Objects on the heap: N objects (N = 200000 unless given as arg[1]) made by a
-- constructor and read; the collector frees them, Lua having no delete.
local n = tonumber(arg[1]) or 200000

local Node = {}
Node.__index = Node
function Node.new(v)
    return setmetatable({ value = v }, Node)
end

local sum = 0
for i = 0, n - 1 do
    local node = Node.new(i % 100)
    sum = sum + node.value
end

print(sum)
