-- Looking at the barn door from the yard.
qmEntitySay("Hero", "FA0002")
