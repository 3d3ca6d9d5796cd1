# Plain // comments of the public headers as Doxygen documentation: a comment after a
# declaration documents it (///<), a comment on lines of its own the declaration below.
s|\([;,{]\)[ ]*// |\1 ///< |
s|^\([ ]*\)// |\1/// |
s|^\([ ]*\)//$|\1///|
