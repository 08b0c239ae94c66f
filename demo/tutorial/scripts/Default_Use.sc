-- Using anything without a use script of its own.
qmEntitySay("Hero", "TU0012")
