-- Looking out of the barn's door.
qmEntitySay("Hero", "BA0010")
