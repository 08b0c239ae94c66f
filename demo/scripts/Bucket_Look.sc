-- Looking at the bucket on the barn's workbench.
qmEntitySay("Hero", "BA0007")
