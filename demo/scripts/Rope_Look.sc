-- Looking at the rope on its peg in the barn.
qmEntitySay("Hero", "BA0006")
