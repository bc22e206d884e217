-- Virtual method calls: N calls (N = 1000000 unless given as arg[1]) through
-- objects of two classes that override the same method of a base class.
local n = tonumber(arg[1]) or 1000000

local Shape = {}
Shape.__index = Shape
function Shape.new(class, k)
    return setmetatable({ k = k }, class)
end
function Shape:area()
    return 0
end

local Square = setmetatable({}, Shape)
Square.__index = Square
function Square:area()
    return self.k * self.k
end

local Triangle = setmetatable({}, Shape)
Triangle.__index = Triangle
function Triangle:area()
    return self.k * self.k // 2
end

local shapes = { [0] = Shape.new(Square, 3), [1] = Shape.new(Triangle, 5) }

local sum = 0
for i = 0, n - 1 do
    sum = (sum + shapes[i % 2]:area()) % 1000003
end

print(sum)
