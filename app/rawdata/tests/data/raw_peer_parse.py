# An independent reader of the comma-separated raw format: every line becomes its record code
# and its (field code, value) pairs; a "--" field runs to the end of the line.
import sys

with open(sys.argv[1], 'rb') as f:
    for raw in f.read().split(b'\n'):
        line = raw.rstrip(b'\r').decode('cp1252')
        if not line:
            continue
        if line.startswith('--'):
            print('NOTE\t' + line[2:])
            continue
        code, rest = line[:2], line[3:]
        fields = []
        while True:
            if rest.startswith('--'):
                fields.append('--=' + rest[2:])
                break
            head, sep, rest = rest.partition(',')
            if head:
                fields.append(head[:2] + '=' + head[2:])
            if not sep:
                break
        print('\t'.join([code] + fields))
