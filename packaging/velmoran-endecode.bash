# bash completion for velmoran-endecode.
# The options are read from the program's own --help, so new options complete without a
# change here; only the values of options that take one are named below.

_velmoran_endecode()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --help | --version | -!(-*)[h])
            return
            ;;
        --to)
            COMPREPLY=($(compgen -W 'plain encoded' -- "$cur"))
            return
            ;;
        --output-dir | -!(-*)[o])
            _filedir -d
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # SOURCE, DEST and FILE are any files, and folders with -r.
    _filedir
} &&
    complete -F _velmoran_endecode velmoran-endecode

# ex: filetype=sh
