-- Using the hay bales in the barn.
qmEntitySay("Hero", "BA0011")
