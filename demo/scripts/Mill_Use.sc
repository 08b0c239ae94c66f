-- Trying to go to the windmill.
qmEntitySay("Hero", "LA0011")
