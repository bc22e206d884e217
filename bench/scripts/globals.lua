-- Globals read and written from functions four calls deep: N calls of the chain
-- (N = 100000 unless given as arg[1]), each updating two globals five times.
local n = tonumber(arg[1]) or 100000

total = 0
updates = 0

function level4(i)
    for k = 0, 4 do
        total = (total + i % 7 + k) % 1000003
        updates = updates + 1
    end
end

function level3(i) level4(i) end
function level2(i) level3(i) end
function level1(i) level2(i) end

for i = 0, n - 1 do
    level1(i)
end

print(total .. " " .. updates)
