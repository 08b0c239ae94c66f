qmEntitySay("Hero", "DMTK04")
